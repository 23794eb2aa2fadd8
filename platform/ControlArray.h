#pragma once

// A control array: indexed elements of one control on a window. Element 0 is
// the design-time template and never serves as an element of its own; each
// newly loaded element starts as a copy of the template. Every element shares
// the array's handlers, which receive the element's index.
//
// T must offer `void CopyTemplate(const T& from)` that copies the template's
// properties, and a constructor taking the parent widget.

#include "RuntimeError.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

template <class T>
class ControlArray {
public:
    // Wires a newly loaded element: connect its signals with the index captured.
    using Wiring = std::function<void(int index, T* element)>;

    // The template lives as a hidden child of owner.
    explicit ControlArray(QWidget* owner) : m_template(new T(owner)) {
        m_template->hide();
        m_elements[0] = m_template;
    }

    // The same, with the template made when it is first needed (its first
    // Template(), Load or element 0) and then given its design values by
    // setup: for a control that is costly to make and seldom loaded. Until
    // then element 0 counts as loaded as long as owner lives.
    ControlArray(QWidget* owner, std::function<void(T*)> setup) : m_owner(owner), m_setup(std::move(setup)) {}

    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    void SetWiring(Wiring wiring) { m_wiring = std::move(wiring); }

    // The template (element 0).
    T* Template() const {
        if (m_setup && m_owner && !m_elements.count(0)) {
            m_template = new T(m_owner);
            m_template->hide();
            m_elements[0] = m_template;
            m_setup(m_template);
        }
        return m_template;
    }

    // Loads element index on parent, as a copy of the template. Raises 360
    // when the element is already loaded and 340 for an index below 1.
    T* Load(int index, QWidget* parent) {
        if (index < 1)
            throw RuntimeError(Err::ControlArrayElementMissing, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        if (Exists(index)) throw RuntimeError(Err::ObjectAlreadyLoaded, QStringLiteral("Object already loaded"));
        T* element = new T(parent);
        element->CopyTemplate(*Template());
        m_elements[index] = element;
        if (m_wiring) m_wiring(index, element);
        return element;
    }

    // Unloads element index. Raises 362 for the template and 340 for an index
    // that is not loaded.
    void Unload(int index) {
        if (index == 0) throw RuntimeError(Err::CannotUnloadDesignTimeControl, QStringLiteral("Can't unload controls created at design time"));
        auto it = m_elements.find(index);
        if (it == m_elements.end() || it->second.isNull()) {
            if (it != m_elements.end()) m_elements.erase(it);
            throw RuntimeError(Err::ControlArrayElementMissing, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        }
        T* element = it->second;
        m_elements.erase(it);
        element->hide();
        element->deleteLater();
        element->setParent(nullptr);
    }

    // Unloads every element but the template.
    void Clear() {
        for (int index : Indexes())
            if (index != 0) Unload(index);
    }

    bool Exists(int index) const {
        if (index == 0 && templatePending()) return true;
        auto it = m_elements.find(index);
        return it != m_elements.end() && !it->second.isNull();
    }

    // Element index; raises 340 when it is not loaded.
    T* operator()(int index) const {
        if (index == 0) Template();
        auto it = m_elements.find(index);
        if (it == m_elements.end() || it->second.isNull())
            throw RuntimeError(Err::ControlArrayElementMissing, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        return it->second;
    }

    // The index of element, or -1 when it is no element of this array.
    int IndexOf(const QObject* element) const {
        for (const auto& [index, e] : m_elements)
            if (e.data() == element) return index;
        return -1;
    }

    // The number of loaded elements, the template included.
    int Count() const {
        int n = templatePending() ? 1 : 0;
        for (const auto& [index, e] : m_elements)
            if (!e.isNull()) ++n;
        return n;
    }

    int UBound() const {
        int high = 0;
        for (const auto& [index, e] : m_elements)
            if (!e.isNull() && index > high) high = index;
        return high;
    }

    // The loaded indexes in ascending order, 0 included.
    std::vector<int> Indexes() const {
        std::vector<int> out;
        if (templatePending()) out.push_back(0);
        for (const auto& [index, e] : m_elements)
            if (!e.isNull()) out.push_back(index);
        return out;
    }

private:
    // A template made on first need that is not made yet.
    bool templatePending() const { return m_setup && m_owner && !m_elements.count(0); }

    mutable QPointer<T> m_template;
    mutable std::map<int, QPointer<T>> m_elements;
    Wiring m_wiring;
    QPointer<QWidget> m_owner;
    std::function<void(T*)> m_setup;
};
