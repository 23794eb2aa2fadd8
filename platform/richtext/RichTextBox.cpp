#include "RichTextBox.h"

#include "AtomicFile.h"

#include "Runtime.h"
#include "RuntimeError.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int InvalidPropertyValue = 380;

// Paragraph measures kept exactly as set, in twips, beside the pixel margins shown.
constexpr int PropLeftTwips = QTextFormat::UserProperty + 1;
constexpr int PropRightTwips = QTextFormat::UserProperty + 2;
constexpr int PropFirstTwips = QTextFormat::UserProperty + 3;
constexpr int PropBulletIndentTwips = QTextFormat::UserProperty + 4;

const char* const RtfMimeTypes[] = {"text/rtf", "application/rtf"};

double Px(int twips) {
    return static_cast<double>(twips) / TwipsPerPixel;
}

double PointSize(const QTextCharFormat& f, const QFont& deflt) {
    double pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : deflt.pointSizeF();
    return pt > 0 ? pt : 12.0;
}

QString Family(const QTextCharFormat& f, const QFont& deflt) {
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) return families.first();
    const QString family = f.property(QTextFormat::FontFamily).toString();
    if (!family.isEmpty()) return family;
    return deflt.family();
}

Rtf::CharProps FromFormat(const QTextCharFormat& f, const QFont& deflt) {
    Rtf::CharProps p;
    p.font = Family(f, deflt);
    p.halfPoints = std::clamp(static_cast<int>(std::lround(PointSize(f, deflt) * 2)), Rtf::Limits::MinHalfPoints,
                              Rtf::Limits::MaxHalfPoints);
    p.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : deflt.bold();
    p.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : deflt.italic();
    p.underline = f.fontUnderline();
    p.strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : deflt.strikeOut();
    if (f.foreground().style() != Qt::NoBrush) p.color = f.foreground().color().rgb();
    return p;
}

QTextCharFormat ToFormat(const Rtf::CharProps& p) {
    QTextCharFormat f;
    if (!p.font.isEmpty()) f.setFontFamilies(QStringList{p.font});
    f.setFontPointSize(p.halfPoints / 2.0);
    f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(p.italic);
    f.setFontUnderline(p.underline);
    f.setFontStrikeOut(p.strike);
    if (p.color) f.setForeground(QColor::fromRgb(*p.color));
    return f;
}

Rtf::Paragraph ParagraphOf(const QTextBlock& b) {
    Rtf::Paragraph p;
    const QTextBlockFormat bf = b.blockFormat();
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight) p.alignment = Rtf::AlignRight;
    else if (h & Qt::AlignHCenter) p.alignment = Rtf::AlignCenter;
    else if (h & Qt::AlignJustify) p.alignment = Rtf::AlignJustify;
    p.leftTwips = bf.intProperty(PropLeftTwips);
    p.rightTwips = bf.intProperty(PropRightTwips);
    p.firstTwips = bf.intProperty(PropFirstTwips);
    p.bullet = b.textList() != nullptr;
    p.bulletIndentTwips = p.bullet ? bf.intProperty(PropBulletIndentTwips) : 0;
    return p;
}

void ApplyParagraph(const QTextBlock& block, const Rtf::Paragraph& p) {
    QTextCursor c(block);
    if (p.bullet && !block.textList()) {
        const QTextBlock prev = block.previous();
        if (prev.isValid() && prev.textList()) {
            prev.textList()->add(block);
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(0);
            c.createList(lf);
        }
    } else if (!p.bullet && block.textList()) {
        block.textList()->remove(block);
    }
    QTextBlockFormat bf = block.blockFormat();
    switch (p.alignment) {
    case Rtf::AlignRight: bf.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case Rtf::AlignCenter: bf.setAlignment(Qt::AlignHCenter); break;
    case Rtf::AlignJustify: bf.setAlignment(Qt::AlignJustify); break;
    default: bf.setAlignment(Qt::AlignLeft); break;  // the text's own side: right for Hebrew
    }
    bf.setProperty(PropLeftTwips, p.leftTwips);
    bf.setProperty(PropRightTwips, p.rightTwips);
    bf.setProperty(PropFirstTwips, p.firstTwips);
    bf.setProperty(PropBulletIndentTwips, p.bullet ? p.bulletIndentTwips : 0);
    bf.setLeftMargin(Px(std::max(0, p.leftTwips + (p.bullet ? p.bulletIndentTwips : 0))));
    bf.setRightMargin(Px(std::max(0, p.rightTwips)));
    bf.setTextIndent(Px(p.firstTwips));
    c.setBlockFormat(bf);
}

// The content between two document positions.
Rtf::Content Extract(const QTextDocument* doc, int from, int to) {
    Rtf::Content content;
    const QFont deflt = doc->defaultFont();
    // A long text holds few formats: each is read once.
    QHash<int, Rtf::CharProps> propsOf;
    const auto props = [&](const QTextFragment& fr) -> const Rtf::CharProps& {
        auto found = propsOf.constFind(fr.charFormatIndex());
        if (found == propsOf.constEnd()) found = propsOf.insert(fr.charFormatIndex(), FromFormat(fr.charFormat(), deflt));
        return *found;
    };
    const QTextBlock last = doc->findBlock(to);
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        Rtf::Paragraph p = ParagraphOf(b);
        // A block's fragments follow one another: each starts where the one
        // before it ended.
        int at = b.position();
        const int s = std::max(from, at);
        const int e = std::min(to, at + b.length() - 1);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int position = at;
            at += fr.length();
            const int a = std::max(s, position);
            const int z = std::min(e, position + fr.length());
            if (a >= z) continue;
            const QString text = fr.text().mid(a - position, z - a);
            const Rtf::CharProps& fragmentProps = props(fr);
            if (!p.runs.empty() && p.runs.back().props == fragmentProps) p.runs.back().text += text;
            else p.runs.push_back(Rtf::Run{text, fragmentProps});
        }
        if (p.runs.empty()) p.markProps = FromFormat(b.charFormat(), deflt);
        content.paragraphs.push_back(std::move(p));
        if (b == last) break;
    }
    if (content.paragraphs.empty()) content.paragraphs.emplace_back();
    return content;
}

// Inserts read content at the cursor. The last paragraph joins the text after
// the cursor and keeps that paragraph's format, unless the whole document is new.
void Insert(QTextCursor& c, const Rtf::Content& content, bool wholeDocument) {
    QTextDocument* doc = c.document();
    const Rtf::Paragraph original = ParagraphOf(c.block());
    const int first = c.blockNumber();
    const auto& ps = content.paragraphs;
    const Rtf::CharProps* lastProps = nullptr;
    QTextCharFormat lastFormat;
    for (size_t i = 0; i < ps.size(); ++i) {
        if (i > 0) c.insertBlock();
        const Rtf::Paragraph& p = ps[i];
        if (p.runs.empty() && c.block().length() == 1) {
            const QTextCharFormat f = ToFormat(p.markProps);
            c.setBlockCharFormat(f);
            c.setCharFormat(f);
        }
        for (const Rtf::Run& r : p.runs) {
            // Runs in a row mostly share their format: it is made once.
            if (!lastProps || !(*lastProps == r.props)) {
                lastFormat = ToFormat(r.props);
                lastProps = &r.props;
            }
            c.insertText(r.text, lastFormat);
        }
    }
    for (size_t i = 0; i < ps.size(); ++i) {
        const QTextBlock b = doc->findBlockByNumber(first + static_cast<int>(i));
        if (wholeDocument || i + 1 < ps.size()) ApplyParagraph(b, ps[i]);
        else if (ps.size() > 1) ApplyParagraph(b, original);
    }
}

// Plain text as the box keeps it, in the form the document takes in one
// insert, added to out: CR LF, CR, LF and the Unicode separators each make
// one paragraph break; characters the document reserves are left out.
void AppendDocumentText(QString& out, QStringView text) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar* to = out.data() + start;
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
        // A run of ordinary characters is copied whole.
        const qsizetype run = i;
        while (i < size && from[i] > u'\r' && from[i] < 0x2028) ++i;
        if (i > run) {
            std::memcpy(to + n, from + run, static_cast<size_t>(i - run) * sizeof(QChar));
            n += i - run;
        }
        if (i == size) break;
        const char16_t u = from[i];
        if (u == '\r' || u == '\n' || u == 0x2028 || u == 0x2029) {
            if (u == '\r' && i + 1 < size && from[i + 1] == u'\n') ++i;
            to[n++] = QChar::ParagraphSeparator;
        } else if (u != 0 && u != 0xFFFC && u != 0xFDD0 && u != 0xFDD1) {
            to[n++] = QChar(u);
        }
        ++i;
    }
    out.truncate(start + n);
}

QString DocumentText(const QString& text) {
    QString out;
    AppendDocumentText(out, text);
    return out;
}

// For the life of the guard the document keeps no layout; at its end the
// whole document is laid out again as a new one is: at once as far as the
// box shows, the rest in steps afterwards. A change to most of a long text
// (replacing it, colouring its links) so costs what the box shows, not the
// layout of the whole text before the change returns.
class LayoutAfterwards {
public:
    explicit LayoutAfterwards(QTextDocument* doc) : m_doc(doc), m_page(doc->pageSize()) {
        if (!m_page.isNull()) m_doc->setPageSize(QSizeF(0, 0));
    }
    ~LayoutAfterwards() {
        if (!m_page.isNull()) m_doc->setPageSize(m_page);
    }
    LayoutAfterwards(const LayoutAfterwards&) = delete;
    LayoutAfterwards& operator=(const LayoutAfterwards&) = delete;

private:
    QTextDocument* m_doc;
    QSizeF m_page;
};

// A text put in a part at a time: the first part fills the box, the rest goes
// in parts of about kStepPart characters, as many as kStepMilliseconds allow
// at each turn of the window's messages.
constexpr qsizetype kMinFirstPart = 4096;
constexpr qsizetype kStepPart = 16 * 1024;
constexpr qint64 kStepMilliseconds = 4;
constexpr int kFirstStepDelayMs = 16;
// A longer text goes with its document rather than being taken out as an edit.
constexpr int kReplaceWhole = 64 * 1024;

// The end of a part of a text as given from `from` holding at least `want`
// characters: just after the first blank or line break at or past that
// length (a CR LF counting as one), or the text's end. In the part as the
// document holds it the end follows a blank or a paragraph separator:
// nothing found in a text (a link, a word) runs across it.
qsizetype PartEnd(QStringView text, qsizetype from, qsizetype want) {
    const qsizetype size = text.size();
    if (want >= size - from) return size;
    const char16_t* d = text.utf16();
    for (qsizetype i = from + std::max<qsizetype>(want, 1) - 1; i < size; ++i) {
        const char16_t u = d[i];
        if (u == u' ' || u == u'\n' || u == 0x2028 || u == 0x2029) return i + 1;
        if (u == u'\r' && (i + 1 == size || d[i + 1] != u'\n')) return i + 1;
    }
    return size;
}

// For the life of the guard the document keeps no undo steps (and drops
// those it had): a text put in a part at a time is never taken out again a
// part at a time by an undo.
class NoUndo {
public:
    explicit NoUndo(QTextDocument* doc, bool pause = true) : m_doc(doc), m_undo(pause && doc->isUndoRedoEnabled()) {
        if (m_undo) m_doc->setUndoRedoEnabled(false);
    }
    ~NoUndo() {
        if (m_undo) m_doc->setUndoRedoEnabled(true);
    }
    NoUndo(const NoUndo&) = delete;
    NoUndo& operator=(const NoUndo&) = delete;

private:
    QTextDocument* m_doc;
    bool m_undo;
};

// Counts the box's own edits, which leave the text set as it is.
class OwnEdit {
public:
    explicit OwnEdit(int& count) : m_count(count) { ++m_count; }
    ~OwnEdit() { --m_count; }
    OwnEdit(const OwnEdit&) = delete;
    OwnEdit& operator=(const OwnEdit&) = delete;

private:
    int& m_count;
};

}  // namespace

// The text widget: clipboard and drops go through the box's RTF, and the box
// hears of clicks and focus.
class RichTextEdit : public QTextEdit {
public:
    explicit RichTextEdit(RichTextBox* owner) : QTextEdit(owner), m_owner(owner) {}

protected:
    QMimeData* createMimeDataFromSelection() const override { return m_owner->mimeForSelection(true); }
    bool canInsertFromMimeData(const QMimeData* source) const override {
        for (const char* t : RtfMimeTypes)
            if (source->hasFormat(QLatin1String(t))) return true;
        return source->hasText();
    }
    void insertFromMimeData(const QMimeData* source) override { m_owner->insertFromMime(source); }
    void focusInEvent(QFocusEvent* e) override {
        QTextEdit::focusInEvent(e);
        Q_EMIT m_owner->GotFocus();
    }
    void mousePressEvent(QMouseEvent* e) override {
        m_pressed = e->button() == Qt::LeftButton;
        QTextEdit::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QTextEdit::mouseReleaseEvent(e);
        if (m_pressed && e->button() == Qt::LeftButton) {
            m_pressed = false;
            Q_EMIT m_owner->Click();
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        // A line break is always a new paragraph, as the text counts it.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(), e->isAutoRepeat(), e->count());
            QTextEdit::keyPressEvent(&plain);
            e->setAccepted(plain.isAccepted());
            return;
        }
        QTextEdit::keyPressEvent(e);
    }

public:
    // The whole text as the box's Text gives it, kept until the document changes.
    QString m_text;
    bool m_textKept = false;

private:
    RichTextBox* m_owner;
    bool m_pressed = false;
};

RichTextBox::RichTextBox(QWidget* parent) : QWidget(parent), m_edit(new RichTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    setFocusProxy(m_edit);
    m_edit->setAcceptRichText(true);
    m_edit->setTabStopDistance(Px(720));
    watchDocument();
    m_fillTimer = new QTimer(this);
    connect(m_fillTimer, &QTimer::timeout, this, [this] { fillStep(); });
    // The user's keys, clicks and drops meet the whole text.
    for (QObject* watched : std::initializer_list<QObject*>{m_edit, m_edit->viewport(), m_edit->verticalScrollBar(),
                                                            m_edit->horizontalScrollBar()})
        watched->installEventFilter(this);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] { selectionMoved(); });
    connect(m_edit, &QTextEdit::selectionChanged, this, [this] { selectionMoved(); });
}

RichTextBox::~RichTextBox() = default;

QTextEdit* RichTextBox::editor() const {
    completeFill();
    return m_edit;
}

QTextDocument* RichTextBox::doc() const {
    return m_edit->document();
}

QTextCursor RichTextBox::cursor() const {
    return m_edit->textCursor();
}

void RichTextBox::setTextCursor(const QTextCursor& c) {
    m_edit->setTextCursor(c);
}

void RichTextBox::selectionMoved() {
    const int start = SelStart();
    const int length = SelLength();
    if (start == m_lastSelStart && length == m_lastSelLength) return;
    m_lastSelStart = start;
    m_lastSelLength = length;
    Q_EMIT SelChange();
}

// ---- positions: a line break is one position in the document, two (CR LF) outside

int RichTextBox::toExternal(int position) const {
    return position + doc()->findBlock(position).blockNumber();
}

int RichTextBox::toDoc(int external) const {
    const QTextDocument* d = doc();
    int lo = 0;
    int hi = d->blockCount() - 1;
    while (lo < hi) {  // the last block whose text starts at or before the position
        const int mid = (lo + hi + 1) / 2;
        if (d->findBlockByNumber(mid).position() + mid <= external) lo = mid;
        else hi = mid - 1;
    }
    const QTextBlock b = d->findBlockByNumber(lo);
    const int offset = std::min(external - (b.position() + lo), b.length() - 1);
    return b.position() + std::max(0, offset);
}

// ---- text

QString RichTextBox::Text() const {
    completeFill();
    // Kept from the last call until the document changes.
    if (m_edit->m_textKept) return m_edit->m_text;
    QString text;
    if (m_plainKept) {
        text = m_plain;
        text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    } else {
        text.reserve(doc()->characterCount() + doc()->blockCount());
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next()) {
            if (b != doc()->begin()) text += QLatin1String("\r\n");
            text += b.text();
        }
    }
    m_edit->m_text = text;
    m_edit->m_textKept = true;
    return text;
}

const QString& RichTextBox::plainText() const {
    if (m_plainKept) return m_plain;
    QString text;
    text.reserve(doc()->characterCount());
    for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next()) {
        if (b != doc()->begin()) text += QChar::ParagraphSeparator;
        text += b.text();
    }
    m_plain = text;
    m_plainIn = m_plain.size();
    m_plainKept = true;
    return m_plain;
}

void RichTextBox::insertPlain(QTextCursor& c, const QString& text) {
    const QString inserted = DocumentText(text);
    if (!inserted.isEmpty()) c.insertText(inserted);
}

void RichTextBox::SetText(const QString& text) {
    dropFill();
    const QTextCharFormat typing = m_edit->currentCharFormat();
    if (m_fillInSteps && doc()->characterCount() > kReplaceWhole) {
        const OwnEdit own(m_ownEdit);
        replaceDocument();
    }
    // A text that fills in steps is turned into the document's form a part at a time.
    m_plain.clear();
    qsizetype first = text.size();
    if (m_fillInSteps) {
        first = PartEnd(text, 0, firstPartLength());
        if (first < text.size()) m_plain.reserve(text.size());
    }
    AppendDocumentText(m_plain, QStringView(text).first(first));
    QTextCursor c(doc());
    {
        const OwnEdit own(m_ownEdit);
        const NoUndo noUndo(doc(), m_fillInSteps);
        // A text that fills in steps is laid out as its parts go in (the first
        // is about a screen); a text set whole is laid out afterwards.
        std::optional<LayoutAfterwards> layout;
        if (!m_fillInSteps) layout.emplace(doc());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockCharFormat(typing);
        c.setCharFormat(typing);
        m_plainIn = m_plain.size();
        if (!m_plain.isEmpty()) c.insertText(m_plain);
        c.endEditBlock();
        // The text just set is what Text gives while the document holds it alone.
        m_plainKept = doc()->characterCount() == m_plainIn + 1 &&
                      doc()->blockCount() == m_plain.count(QChar::ParagraphSeparator) + 1;
        m_edit->m_textKept = false;
        m_edit->m_text.clear();
        m_fillFormat = c.charFormat();
        if (first < text.size()) {
            m_rest = text;
            m_restAt = first;
        }
        // The caret goes to the start before the text is laid out: where it
        // stood (the end of the text) is never laid out for it.
        setTextCursor(QTextCursor(doc()));
    }
    m_edit->ensureCursorVisible();
    if (Filling()) {
        // The first screen is full: more goes in while the text laid out ends above its bottom.
        const double bottom = shownArea().height();
        while (Filling() && doc()->documentLayout()->blockBoundingRect(doc()->lastBlock()).bottom() < bottom)
            appendPart(first);
    }
    // The first screen is painted before the rest starts to go in, or an old
    // document goes.
    if (Filling() || !m_retired.empty()) m_fillTimer->start(kFirstStepDelayMs);
}

void RichTextBox::watchDocument() {
    connect(doc(), &QTextDocument::contentsChanged, this, [this] {
        // The box's own parts and colours leave the text set as it is.
        if (m_ownEdit == 0) {
            m_edit->m_textKept = false;
            m_edit->m_text.clear();
            m_plainKept = false;
            m_painters.clear();
        }
        Q_EMIT Change();
    });
}

// Empties the box at once, as taking out all its text does, which keeps the
// last paragraph's format (its list too): a new document set up as the old
// one takes its place, and the old one, whose release costs as much as its
// text, goes at the fill's next step, after the box was painted.
void RichTextBox::replaceDocument() {
    QTextDocument* old = doc();
    const QTextBlock last = old->lastBlock();
    QTextBlockFormat paragraph = last.blockFormat();
    paragraph.setObjectIndex(-1);
    const std::optional<QTextListFormat> list =
        last.textList() ? std::optional<QTextListFormat>(last.textList()->format()) : std::nullopt;
    auto* fresh = new QTextDocument(this);
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setIndentWidth(old->indentWidth());
    fresh->setUseDesignMetrics(old->useDesignMetrics());
    fresh->setDefaultStyleSheet(old->defaultStyleSheet());
    fresh->setMaximumBlockCount(old->maximumBlockCount());
    fresh->setDefaultCursorMoveStyle(old->defaultCursorMoveStyle());
    fresh->setBaseUrl(old->baseUrl());
    fresh->setUndoRedoEnabled(old->isUndoRedoEnabled());
    {
        const NoUndo noUndo(fresh);
        QTextCursor c(fresh);
        c.setBlockFormat(paragraph);
        if (list) c.createList(*list);
    }
    disconnect(old, nullptr, this, nullptr);
    // The box keeps the old document until its release; the text widget lets it go.
    old->setParent(this);
    m_edit->setDocument(fresh);
    watchDocument();
    m_retired.push_back(old);
}

void RichTextBox::releaseRetired() {
    for (QTextDocument* old : m_retired) delete old;
    m_retired.clear();
}

// ---- filling in steps

void RichTextBox::SetFillInSteps(bool on) {
    m_fillInSteps = on;
}

bool RichTextBox::Filling() const {
    return m_plainIn < m_plain.size() || m_restAt < m_rest.size();
}

void RichTextBox::completeFill() const {
    if (Filling()) const_cast<RichTextBox*>(this)->CompleteFill();
}

void RichTextBox::CompleteFill() {
    // What the box's own edit signals meets the fill as it stands.
    if (!Filling() || m_ownEdit > 0) return;
    {
        // The rest is laid out as a new text is: as far as the box shows at once.
        const LayoutAfterwards layout(doc());
        appendPart(std::numeric_limits<qsizetype>::max());
    }
    dropFill();
}

// What is left of a text stays unset, and nothing is put in any more.
void RichTextBox::dropFill() {
    m_fillTimer->stop();
    m_painters.clear();
    m_rest = QString();
    m_restAt = 0;
    if (m_plain.size() > m_plainIn) {
        m_plain.truncate(m_plainIn);
        m_edit->m_textKept = false;
        m_edit->m_text.clear();
    }
}

// The whole text set, as the document holds it: the part still to go in is
// turned into that form, if it was not yet.
const QString& RichTextBox::wholePlainText() const {
    if (m_restAt < m_rest.size()) {
        AppendDocumentText(m_plain, QStringView(m_rest).sliced(m_restAt));
        m_restAt = m_rest.size();
    }
    return m_plain;
}

void RichTextBox::fillStep() {
    if (m_ownEdit > 0) return;
    releaseRetired();
    if (!Filling()) {
        dropFill();
        return;
    }
    m_fillTimer->setInterval(0);
    try {
        QElapsedTimer clock;
        clock.start();
        do appendPart(kStepPart);
        while (Filling() && clock.elapsed() < kStepMilliseconds);
    } catch (...) {
        // A finder that failed colours no more; the text still goes in.
        m_painters.clear();
    }
    if (!Filling()) dropFill();
}

// Puts in the next part of the text set, of at least `want` characters, and
// colours what the painters find in it, in one edit.
void RichTextBox::appendPart(qsizetype want) {
    want = std::max<qsizetype>(want, 1);
    const qsizetype from = m_plainIn;
    qsizetype to = m_plain.size();
    if (to > from) {
        // Already in the document's form.
        to = PartEnd(m_plain, from, want);
    } else {
        const qsizetype restEnd = PartEnd(m_rest, m_restAt, want);
        AppendDocumentText(m_plain, QStringView(m_rest).sliced(m_restAt, restEnd - m_restAt));
        m_restAt = restEnd;
        to = m_plain.size();
    }
    if (m_restAt >= m_rest.size()) {
        m_rest = QString();
        m_restAt = 0;
    }
    const OwnEdit own(m_ownEdit);
    const NoUndo noUndo(doc());
    QTextCursor c(doc());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    c.insertText(m_plain.sliced(from, to - from), m_fillFormat);
    m_plainIn = to;
    if (m_plainKept && doc()->characterCount() != to + 1) m_plainKept = false;
    // Places in the text set are places in the document only while it holds that text alone.
    if (!m_plainKept) m_painters.clear();
    for (const Painter& painter : m_painters) mergeRanges(c, runFinder(painter.find), painter.format);
    c.endEditBlock();
}

QList<QPair<int, int>> RichTextBox::runFinder(const RangeFinder& find) const {
    return find(m_plain, static_cast<int>(m_plainIn), [this]() -> const QString& { return wholePlainText(); });
}

int RichTextBox::presentExternalLength() const {
    return doc()->characterCount() - 1 + doc()->blockCount() - 1;
}

// The size the box shows text in; a box not shown yet counts as large as its screen.
QSizeF RichTextBox::shownArea() const {
    const QSizeF area = m_edit->viewport()->size();
    if (isVisible() && area.width() >= 100 && area.height() >= 50) return area;
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    return where ? QSizeF(where->availableSize()) : QSizeF(1920, 1080);
}

// About a screen and a half of text, every line taken as full.
qsizetype RichTextBox::firstPartLength() const {
    const QSizeF area = shownArea();
    const QFont font = m_edit->currentCharFormat().font().resolve(doc()->defaultFont());
    const QFontMetricsF metrics(font);
    const double lines = area.height() / std::max(1.0, metrics.lineSpacing()) + 1;
    const double perLine = area.width() / std::max(1.0, metrics.averageCharWidth()) + 1;
    return std::max<qsizetype>(kMinFirstPart, static_cast<qsizetype>(1.5 * lines * perLine));
}

// Merges the format into each range of the part in.
void RichTextBox::mergeRanges(QTextCursor& c, const QList<QPair<int, int>>& ranges, const QTextCharFormat& format) {
    const int present = static_cast<int>(m_plainIn);
    for (const auto& [start, length] : ranges) {
        if (start < 0 || length <= 0 || start >= present) continue;
        c.setPosition(start);
        c.setPosition(static_cast<int>(std::min<qint64>(qint64(start) + length, present)), QTextCursor::KeepAnchor);
        c.mergeCharFormat(format);
    }
}

bool RichTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (Filling()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::InputMethod:
            try {
                CompleteFill();
            } catch (...) {
                // As in a step: a finder that failed colours no more, and
                // the rest of the text still goes in before the event.
                qWarning("RichTextBox: colouring the rest of the text failed");
                m_painters.clear();
                CompleteFill();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QByteArray RichTextBox::TextRTF() const {
    completeFill();
    return Rtf::Write(Extract(doc(), 0, doc()->characterCount() - 1));
}

void RichTextBox::SetTextRTF(const QByteArray& rtf) {
    if (!Rtf::IsRtf(rtf)) {
        SetText(QString::fromLatin1(rtf));
        return;
    }
    dropFill();
    const Rtf::Content content = Rtf::Read(rtf);
    QTextCursor c(doc());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    if (QTextList* list = c.block().textList()) list->remove(c.block());
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
    c.setCharFormat(QTextCharFormat());
    Insert(c, content, true);
    c.endEditBlock();
    setTextCursor(QTextCursor(doc()));
}

void RichTextBox::LoadFile(const QString& path) {
    if (!QFileInfo(path).isFile()) throw RuntimeError(Err::FileNotFound, QStringLiteral("File not found"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied"));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw RuntimeError(Err::PermissionDenied, QStringLiteral("Permission denied"));
    SetTextRTF(bytes);
}

void RichTextBox::SaveFile(const QString& path) {
    if (!QFileInfo(path).absoluteDir().exists()) throw RuntimeError(Err::PathNotFound, QStringLiteral("Path not found"));
    // Written whole or not at all: a kill or a full disk leaves the old file.
    const int failure = AtomicFile::WriteWhole(path, TextRTF());
    if (failure != 0) throw RuntimeError(Err::PermissionDenied, AtomicFile::FailureText(path, failure));
}

void RichTextBox::Refresh() {
    m_edit->viewport()->update();
    update();
}

// ---- selection

int RichTextBox::SelStart() const {
    return toExternal(cursor().selectionStart());
}

void RichTextBox::SetSelStart(int start) {
    if (start < 0) throw RuntimeError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
    // A place in the part already in needs none of the rest.
    if (Filling() && start >= presentExternalLength()) CompleteFill();
    QTextCursor c = cursor();
    c.setPosition(toDoc(start));
    setTextCursor(c);
}

int RichTextBox::SelLength() const {
    const QTextCursor c = cursor();
    return toExternal(c.selectionEnd()) - toExternal(c.selectionStart());
}

void RichTextBox::SetSelLength(int length) {
    if (length < 0) throw RuntimeError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
    if (Filling() && qint64(SelStart()) + length >= presentExternalLength()) CompleteFill();
    QTextCursor c = cursor();
    const int start = c.selectionStart();
    const qint64 end = static_cast<qint64>(toExternal(start)) + length;
    c.setPosition(start);
    c.setPosition(toDoc(static_cast<int>(std::min<qint64>(end, INT_MAX))), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::SelText() const {
    completeFill();
    QString s = cursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return s;
}

void RichTextBox::SetSelText(const QString& text) {
    completeFill();
    QTextCursor c = cursor();
    c.beginEditBlock();
    if (c.hasSelection()) {
        // Typing over a selection takes the format of its first character.
        QTextCursor first(doc());
        first.setPosition(c.selectionStart());
        first.setPosition(c.selectionStart() + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = first.charFormat();
        c.removeSelectedText();
        c.setCharFormat(f);
    }
    insertPlain(c, text);
    c.endEditBlock();
    setTextCursor(c);
}

QByteArray RichTextBox::SelRTF() const {
    completeFill();
    const QTextCursor c = cursor();
    return Rtf::Write(Extract(doc(), c.selectionStart(), c.selectionEnd()));
}

void RichTextBox::SetSelRTF(const QByteArray& rtf) {
    completeFill();
    if (!Rtf::IsRtf(rtf)) {
        SetSelText(QString::fromLatin1(rtf));
        return;
    }
    const Rtf::Content content = Rtf::Read(rtf);
    QTextCursor c = cursor();
    c.beginEditBlock();
    c.removeSelectedText();
    Insert(c, content, false);
    c.endEditBlock();
    setTextCursor(c);
}

// ---- character format

namespace {

template <class T, class Get>
std::optional<T> SelectionValue(const QTextEdit* edit, Get get) {
    const QTextCursor c = edit->textCursor();
    const QTextDocument* doc = edit->document();
    if (!c.hasSelection()) return get(edit->currentCharFormat());
    const int s = c.selectionStart();
    const int e = c.selectionEnd();
    std::optional<T> value;
    for (QTextBlock b = doc->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.position() + fr.length() <= s || fr.position() >= e) continue;
            const T v = get(fr.charFormat());
            if (!value) value = v;
            else if (!(*value == v)) return std::nullopt;
        }
    }
    if (!value) return get(edit->currentCharFormat());
    return value;
}

}  // namespace

static void MergeCharFormat(QTextEdit* edit, const QTextCharFormat& f) {
    QTextCursor c = edit->textCursor();
    // In an empty paragraph the format of the paragraph itself follows the typing format.
    if (!c.hasSelection() && c.block().length() == 1) c.mergeBlockCharFormat(f);
    edit->mergeCurrentCharFormat(f);
}

std::optional<bool> RichTextBox::SelBold() const {
    completeFill();
    const QFont d = doc()->defaultFont();
    return SelectionValue<bool>(m_edit, [&](const QTextCharFormat& f) { return FromFormat(f, d).bold; });
}

void RichTextBox::SetSelBold(bool on) {
    completeFill();
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    MergeCharFormat(m_edit, f);
}

std::optional<bool> RichTextBox::SelItalic() const {
    completeFill();
    const QFont d = doc()->defaultFont();
    return SelectionValue<bool>(m_edit, [&](const QTextCharFormat& f) { return FromFormat(f, d).italic; });
}

void RichTextBox::SetSelItalic(bool on) {
    completeFill();
    QTextCharFormat f;
    f.setFontItalic(on);
    MergeCharFormat(m_edit, f);
}

std::optional<bool> RichTextBox::SelUnderline() const {
    completeFill();
    return SelectionValue<bool>(m_edit, [](const QTextCharFormat& f) { return f.fontUnderline(); });
}

void RichTextBox::SetSelUnderline(bool on) {
    completeFill();
    QTextCharFormat f;
    f.setFontUnderline(on);
    MergeCharFormat(m_edit, f);
}

std::optional<bool> RichTextBox::SelStrikeThru() const {
    completeFill();
    const QFont d = doc()->defaultFont();
    return SelectionValue<bool>(m_edit, [&](const QTextCharFormat& f) { return FromFormat(f, d).strike; });
}

void RichTextBox::SetSelStrikeThru(bool on) {
    completeFill();
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    MergeCharFormat(m_edit, f);
}

std::optional<QString> RichTextBox::SelFontName() const {
    completeFill();
    const QFont d = doc()->defaultFont();
    return SelectionValue<QString>(m_edit, [&](const QTextCharFormat& f) { return Family(f, d); });
}

void RichTextBox::SetSelFontName(const QString& name) {
    completeFill();
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    MergeCharFormat(m_edit, f);
}

std::optional<double> RichTextBox::SelFontSize() const {
    completeFill();
    const QFont d = doc()->defaultFont();
    return SelectionValue<double>(m_edit, [&](const QTextCharFormat& f) { return PointSize(f, d); });
}

void RichTextBox::SetSelFontSize(double points) {
    completeFill();
    if (!(points > 0)) throw RuntimeError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
    QTextCharFormat f;
    f.setFontPointSize(std::clamp(points, Rtf::Limits::MinHalfPoints / 2.0, Rtf::Limits::MaxHalfPoints / 2.0));
    MergeCharFormat(m_edit, f);
}

std::optional<QColor> RichTextBox::SelColor() const {
    completeFill();
    const QRgb automatic = m_edit->palette().color(QPalette::Text).rgb();
    const auto rgb = SelectionValue<QRgb>(m_edit, [&](const QTextCharFormat& f) {
        return f.foreground().style() != Qt::NoBrush ? f.foreground().color().rgb() : automatic;
    });
    if (!rgb) return std::nullopt;
    return QColor::fromRgb(*rgb);
}

void RichTextBox::SetSelColor(const QColor& color) {
    completeFill();
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(color.rgb()));
    MergeCharFormat(m_edit, f);
}

void RichTextBox::SetRangesColorUnderline(const QList<QPair<int, int>>& ranges, const QColor& color) {
    if (ranges.isEmpty()) return;
    completeFill();
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(color.rgb()));
    f.setFontUnderline(true);
    // Ranges come in order: the block of each place is looked for from the
    // block of the place before (toDoc's search for a place behind it).
    QTextBlock block = doc()->begin();
    int number = 0;
    const auto docPosition = [&](int external) {
        if (external < block.position() + number) return toDoc(external);
        for (QTextBlock next = block.next(); next.isValid() && next.position() + number + 1 <= external;
             next = block.next()) {
            block = next;
            ++number;
        }
        const int offset = std::min(external - (block.position() + number), block.length() - 1);
        return block.position() + std::max(0, offset);
    };
    const LayoutAfterwards layout(doc());
    QTextCursor c(doc());
    c.beginEditBlock();
    for (const auto& [start, length] : ranges) {
        if (start < 0 || length <= 0) continue;
        c.setPosition(docPosition(start));
        c.setPosition(docPosition(static_cast<int>(std::min<qint64>(qint64(start) + length, INT_MAX))),
                      QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
}

void RichTextBox::SetRangesColorUnderline(const RangeFinder& find, const QColor& color) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(color.rgb()));
    f.setFontUnderline(true);
    // Places in the text set are places in the document while it holds that text alone.
    if (Filling() && !m_plainKept) CompleteFill();
    plainText();
    const QList<QPair<int, int>> ranges = runFinder(find);
    if (!ranges.isEmpty()) {
        const OwnEdit own(m_ownEdit);
        const LayoutAfterwards layout(doc());
        QTextCursor c(doc());
        c.beginEditBlock();
        mergeRanges(c, ranges, f);
        c.endEditBlock();
    }
    if (Filling()) m_painters.push_back(Painter{find, f});
}

SelectionFormat RichTextBox::SelFormat() const {
    completeFill();
    const QFont deflt = doc()->defaultFont();
    const QRgb automatic = m_edit->palette().color(QPalette::Text).rgb();
    struct Values {
        Rtf::CharProps props;
        double size;
        QRgb color;
    };
    const auto valuesOf = [&](const QTextCharFormat& f) {
        return Values{FromFormat(f, deflt), PointSize(f, deflt),
                      f.foreground().style() != Qt::NoBrush ? f.foreground().color().rgb() : automatic};
    };
    // Each value is kept while the walk finds it alike, then dropped as mixed.
    SelectionFormat result;
    bool charMixed[7] = {};
    bool anyChar = false;
    const auto take = [&](const Values& v) {
        if (!anyChar) {
            anyChar = true;
            result.bold = v.props.bold;
            result.italic = v.props.italic;
            result.underline = v.props.underline;
            result.strikeThru = v.props.strike;
            result.fontName = v.props.font;
            result.fontSize = v.size;
            result.color = QColor::fromRgb(v.color);
            return;
        }
        const auto keep = [&](auto& member, const auto& value, bool& mixed) {
            if (!mixed && !(*member == value)) {
                mixed = true;
                member.reset();
            }
        };
        keep(result.bold, v.props.bold, charMixed[0]);
        keep(result.italic, v.props.italic, charMixed[1]);
        keep(result.underline, v.props.underline, charMixed[2]);
        keep(result.strikeThru, v.props.strike, charMixed[3]);
        keep(result.fontName, v.props.font, charMixed[4]);
        keep(result.fontSize, v.size, charMixed[5]);
        if (!charMixed[6] && result.color->rgb() != QColor::fromRgb(v.color).rgb()) {
            charMixed[6] = true;
            result.color.reset();
        }
    };
    const auto allCharMixed = [&] { return std::all_of(std::begin(charMixed), std::end(charMixed), [](bool m) { return m; }); };

    const QTextCursor c = cursor();
    const int s = c.selectionStart();
    const int e = c.selectionEnd();
    bool bulletMixed = false;
    if (c.hasSelection()) {
        int lastFormat = -1;  // a run in the same format as the one before reads alike
        for (QTextBlock b = doc()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
            const bool bullet = b.textList() != nullptr;
            if (!result.bullet) result.bullet = bullet;
            else if (!bulletMixed && *result.bullet != bullet) bulletMixed = true;
            if (allCharMixed()) {
                if (bulletMixed) break;
                continue;
            }
            // A block's fragments follow one another from its start.
            int at = b.position();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                const int position = at;
                at += fr.length();
                if (at <= s || position >= e) continue;
                const int index = fr.charFormatIndex();
                if (anyChar && index == lastFormat) continue;
                lastFormat = index;
                take(valuesOf(fr.charFormat()));
            }
        }
        if (bulletMixed) result.bullet.reset();
    }
    if (!anyChar) take(valuesOf(m_edit->currentCharFormat()));
    if (!c.hasSelection() || (!result.bullet && !bulletMixed)) result.bullet = SelBullet();
    return result;
}

// ---- paragraph format

namespace {

// The paragraphs a selection touches; a selection that ends where a
// paragraph starts does not touch that paragraph.
std::vector<QTextBlock> SelectedBlocks(const QTextEdit* edit) {
    const QTextCursor c = edit->textCursor();
    const QTextDocument* doc = edit->document();
    const int s = c.selectionStart();
    const int e = c.selectionEnd();
    const QTextBlock first = doc->findBlock(s);
    QTextBlock last = doc->findBlock(e);
    if (e > s && last.position() == e && last != first) last = last.previous();
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        blocks.push_back(b);
        if (b == last) break;
    }
    return blocks;
}

template <class T, class Get>
std::optional<T> ParagraphValue(const QTextEdit* edit, Get get) {
    std::optional<T> value;
    for (const QTextBlock& b : SelectedBlocks(edit)) {
        const T v = get(ParagraphOf(b));
        if (!value) value = v;
        else if (*value != v) return std::nullopt;
    }
    return value;
}

template <class Change>
void ChangeParagraphs(QTextEdit* edit, Change change) {
    QTextCursor c(edit->document());
    c.beginEditBlock();
    for (const QTextBlock& b : SelectedBlocks(edit)) {
        Rtf::Paragraph p = ParagraphOf(b);
        change(p);
        ApplyParagraph(b, p);
    }
    c.endEditBlock();
}

}  // namespace

std::optional<bool> RichTextBox::SelBullet() const {
    completeFill();
    return ParagraphValue<bool>(m_edit, [](const Rtf::Paragraph& p) { return p.bullet; });
}

void RichTextBox::SetSelBullet(bool on) {
    completeFill();
    const int indent = m_bulletIndent;
    ChangeParagraphs(m_edit, [&](Rtf::Paragraph& p) {
        if (on && !p.bullet) p.bulletIndentTwips = indent;
        p.bullet = on;
        if (on) p.firstTwips = 0;
    });
}

std::optional<int> RichTextBox::SelIndent() const {
    completeFill();
    return ParagraphValue<int>(m_edit, [](const Rtf::Paragraph& p) { return p.leftTwips; });
}

void RichTextBox::SetSelIndent(int twips) {
    completeFill();
    const int v = std::clamp(twips, -Rtf::Limits::MaxIndentTwips, Rtf::Limits::MaxIndentTwips);
    ChangeParagraphs(m_edit, [&](Rtf::Paragraph& p) { p.leftTwips = v; });
}

void RichTextBox::ChangeSelIndents(const std::function<int(int)>& change) {
    completeFill();
    ChangeParagraphs(m_edit, [&](Rtf::Paragraph& p) {
        p.leftTwips = std::clamp(change(p.leftTwips), -Rtf::Limits::MaxIndentTwips, Rtf::Limits::MaxIndentTwips);
    });
}

std::optional<int> RichTextBox::SelAlignment() const {
    completeFill();
    return ParagraphValue<int>(m_edit, [](const Rtf::Paragraph& p) {
        return p.alignment == Rtf::AlignJustify ? static_cast<int>(Rtf::AlignLeft) : p.alignment;
    });
}

void RichTextBox::SetSelAlignment(int alignment) {
    completeFill();
    if (alignment < 0 || alignment > 2) throw RuntimeError(InvalidPropertyValue, QStringLiteral("Invalid property value"));
    ChangeParagraphs(m_edit, [&](Rtf::Paragraph& p) { p.alignment = alignment; });
}

int RichTextBox::BulletIndent() const {
    return m_bulletIndent;
}

void RichTextBox::SetBulletIndent(int twips) {
    m_bulletIndent = std::clamp(twips, 0, Rtf::Limits::MaxIndentTwips);
}

bool RichTextBox::Locked() const {
    return m_edit->isReadOnly();
}

void RichTextBox::SetLocked(bool locked) {
    m_edit->setReadOnly(locked);
    // A locked box still shows its caret and lets the user select and copy.
    m_edit->setTextInteractionFlags(locked ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                           : Qt::TextEditorInteraction);
}

// ---- clipboard

QMimeData* RichTextBox::mimeForSelection(bool withPlainText) const {
    completeFill();
    auto* mime = new QMimeData;
    const QByteArray rtf = SelRTF();
    for (const char* t : RtfMimeTypes) mime->setData(QLatin1String(t), rtf);
    if (withPlainText) mime->setText(SelText());
    return mime;
}

void RichTextBox::insertFromMime(const QMimeData* mime) {
    completeFill();
    if (!mime) return;
    for (const char* t : RtfMimeTypes) {
        if (mime->hasFormat(QLatin1String(t))) {
            const QByteArray rtf = mime->data(QLatin1String(t));
            if (Rtf::IsRtf(rtf)) {
                SetSelRTF(rtf);
                return;
            }
        }
    }
    if (mime->hasText()) SetSelText(mime->text());
}

void RichTextBox::Copy() const {
    completeFill();
    QApplication::clipboard()->setMimeData(mimeForSelection(false));
}

bool RichTextBox::ClipboardHasRTF() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return false;
    for (const char* t : RtfMimeTypes)
        if (mime->hasFormat(QLatin1String(t)) && Rtf::IsRtf(mime->data(QLatin1String(t)))) return true;
    return false;
}

bool RichTextBox::Paste() {
    completeFill();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return false;
    if (!ClipboardHasRTF() && !mime->hasText()) return false;
    insertFromMime(mime);
    return true;
}
