#include "fMessage.h"

#include "CommonDialog.h"
#include "ControlProps.h"
#include "ErrorNumbers.h"
#include "OldComboBox.h"
#include "MessageWindowHost.h"
#include "RichTextBox.h"
#include "Runtime.h"
#include "RuntimeError.h"
#include "TrovToolBar.h"
#include "UtilsMdl.h"
#include "Vb.h"
#include "cButton.h"
#include "cToolBar.h"

#include <QPointer>
#include <cmath>

namespace {

constexpr int kIndentStep = 200;  // twips

}  // namespace

// Enables or disables every item of a band; a band the layout lacks is passed over.
void fMessage::bandEnabledSet(const QString& band, bool enabled) {
    PassOver([&] {
        cToolBar* toolbar = TrovToolBarMessage->Item(band);
        if (toolbar && toolbar->Control) toolbar->Control->setEnabled(enabled);
    });
}

void fMessage::KeyPress(const QString& key) {
    cButton* button = TrovToolBarMessage->ButtonObject(key);
    if (button) TrovToolBarMessage_ButtonClick(button, 0);
}

// The toolbar's key dispatcher: the pressed key's band is disabled while its
// command runs; each step that fails is passed over; at the end the body gets
// the focus back (unless the key says otherwise) and the band is enabled
// again. Keys that arrive while other work of the window runs are ignored.
void fMessage::TrovToolBarMessage_ButtonClick(cButton* Button, short) {
    if (!Button || m_work > 0 || bClosing) return;
    Work work(*this);
    QPointer<fMessage> self(this);
    const QString key = Button->Key();
    QString band;
    PassOver([&] {
        band = UtilsMdl::StringPieceGet(ControlTag(Button->Control), 1, QStringLiteral(";"), QStringLiteral("FORWARD"));
    });
    bool focusBody = true;
    bool done = false;  // the window has gone or handed over
    bandEnabledSet(band, false);

    if (key == QLatin1String("SEND")) {
        focusBody = false;
        int saved = 0;
        PassOver([&] { saved = MessageSave(true); });
        if (self && saved >= 0) {
            pump();
            if (self && MessageClose(true, true)) {
                done = true;
                if (MessageWindowHost* host = MessageWindowHost::Current()) host->BringToFront();
            }
        }
    } else if (key == QLatin1String("SAVE")) {
        focusBody = false;
        PassOver([&] {
            if (MessageSave(false) == 1) bNew = false;
        });
    } else if (key == QLatin1String("MESSAGE_REPLY") || key == QLatin1String("MESSAGE_REPLY_ALL") ||
               key == QLatin1String("MESSAGE_FORWARD")) {
        focusBody = false;
        const QString mode = key == QLatin1String("MESSAGE_REPLY")       ? QStringLiteral("REPLY")
                             : key == QLatin1String("MESSAGE_REPLY_ALL") ? QStringLiteral("REPLY_ALL")
                                                                         : QStringLiteral("FORWARD");
        PassOver([&] { done = MessageReplyOpen(mode, true); });
    } else if (key == QLatin1String("ADD_ATTACHMENT")) {
        focusBody = false;
        PassOver([&] { AttachmentAdd(); });
    } else {
        formatKeyRun(key);
    }

    if (!self || done || bClosing) return;
    if (focusBody && txtBodyText->isVisible() && txtBodyText->isEnabled()) txtBodyText->setFocus();
    bandEnabledSet(band, true);
}

// The formatting keys act on the body's selection, or at the caret when
// nothing is selected; each step that fails is passed over.
void fMessage::formatKeyRun(const QString& key) {
    RichTextBox& body = *txtBodyText;
    if (key == QLatin1String("COPY")) {
        PassOver([&] { body.Copy(); });
    } else if (key == QLatin1String("PASTE")) {
        PassOver([&] { body.Paste(); });
    } else if (key == QLatin1String("INDENT_IN")) {
        PassOver([&] { body.ChangeSelIndents([](int twips) { return twips + kIndentStep; }); });
    } else if (key == QLatin1String("INDENT_OUT")) {
        PassOver([&] {
            body.ChangeSelIndents([](int twips) { return twips >= kIndentStep ? twips - kIndentStep : 0; });
        });
    } else if (key == QLatin1String("ALIGN_LEFT")) {
        PassOver([&] { body.SetSelAlignment(0); });
    } else if (key == QLatin1String("ALIGN_RIGHT")) {
        PassOver([&] { body.SetSelAlignment(1); });
    } else if (key == QLatin1String("ALIGN_CENTER")) {
        PassOver([&] { body.SetSelAlignment(2); });
    } else if (key == QLatin1String("FONTS")) {
        FontsBoxShow();
    } else if (key == QLatin1String("COLORS")) {
        ColorsBoxShow();
    } else {
        // A toggle flips the attribute; a mixed selection gets it throughout.
        struct Toggle {
            const char* key;
            std::optional<bool> (RichTextBox::*get)() const;
            void (RichTextBox::*set)(bool);
            void (fMessage::*update)(std::optional<bool>);
        };
        static constexpr Toggle toggles[] = {
            {"BOLD", &RichTextBox::SelBold, &RichTextBox::SetSelBold, &fMessage::BoldButtonUpdate},
            {"ITALIC", &RichTextBox::SelItalic, &RichTextBox::SetSelItalic, &fMessage::ItalicButtonUpdate},
            {"UNDERLINE", &RichTextBox::SelUnderline, &RichTextBox::SetSelUnderline, &fMessage::UnderlineButtonUpdate},
            {"STRIKETHRU", &RichTextBox::SelStrikeThru, &RichTextBox::SetSelStrikeThru,
             &fMessage::StrikeThruButtonUpdate},
            {"BULLETS", &RichTextBox::SelBullet, &RichTextBox::SetSelBullet, &fMessage::BulletsButtonUpdate},
        };
        for (const Toggle& t : toggles) {
            if (key != QLatin1String(t.key)) continue;
            PassOver([&] {
                const std::optional<bool> state = (body.*t.get)();
                (body.*t.set)(state ? !*state : true);
            });
            std::optional<bool> now;
            if (PassOver([&] { now = (body.*t.get)(); })) (this->*t.update)(now);
        }
    }
    // LEFT_TO_RIGHT, RIGHT_TO_LEFT and keys this window does not know do nothing.
}

// The font box starts from what it last held, not from the selection. Only
// OK changes the selection: name, size, bold, italic, strikethrough and
// underline, each step on its own.
void fMessage::FontsBoxShow() {
    CommonDialog& box = *cmnDlg;
    bool chosen = false;
    PassOver([&] {
        box.Flags = CommonDialogFlags::ScreenFonts | CommonDialogFlags::PrinterFonts;
        box.CancelError = true;
        box.ShowFont();
        chosen = true;
    });
    if (!chosen) return;
    RichTextBox& body = *txtBodyText;
    PassOver([&] { body.SetSelFontName(box.FontName); });
    PassOver([&] { body.SetSelFontSize(box.FontSize); });
    PassOver([&] { body.SetSelBold(box.FontBold); });
    PassOver([&] { body.SetSelItalic(box.FontItalic); });
    PassOver([&] { body.SetSelStrikeThru(box.FontStrikethru); });
    PassOver([&] { body.SetSelUnderline(box.FontUnderline); });
}

// The colour box starts from the selection's colour when it has one; only OK
// recolours the selection.
void fMessage::ColorsBoxShow() {
    CommonDialog& box = *cmnDlg;
    PassOver([&] {
        if (const std::optional<QColor> color = txtBodyText->SelColor()) box.Color = *color;
    });
    bool chosen = false;
    PassOver([&] {
        box.CancelError = true;
        box.ShowColor();
        chosen = true;
    });
    if (chosen) PassOver([&] { txtBodyText->SetSelColor(box.Color); });
}

// A pick in the font or size combo formats the selection. The window sets
// the flag before it changes a combo itself: that one click is swallowed.
void fMessage::TrovToolBarMessage_ComboClick(QWidget* combo, cButton* Button, short) {
    if (bSuppress) {
        bSuppress = false;
        return;
    }
    auto* box = qobject_cast<OldComboBox*>(combo);
    if (!box || !Button) return;
    const QString key = Button->Key();
    bool focus = false;
    if (key == QLatin1String("FONTS_COMBO")) {
        PassOver([&] { txtBodyText->SetSelFontName(box->Text()); });
        focus = true;
    } else if (key == QLatin1String("FONTS_SIZES_COMBO")) {
        const double points = Vb::Val(box->Text());
        if (points > 0) {
            PassOver([&] { txtBodyText->SetSelFontSize(points); });
            focus = true;
        }
    }
    if (focus && txtBodyText->isVisible() && txtBodyText->isEnabled()) txtBodyText->setFocus();
}

// Fills the font combo with the screen fonts and the size combo with 8 to 72,
// picks "Miriam" when it is listed (its click formats the caret) and shows
// the size "10" without a click. A combo the layout lacks is passed over.
void fMessage::FontsComboFill(QWidget* fontCombo, QWidget* sizeCombo) {
    auto* fonts = qobject_cast<OldComboBox*>(fontCombo);
    auto* sizes = qobject_cast<OldComboBox*>(sizeCombo);
    if (fonts) {
        PassOver([&] { fonts->AddItems(ScreenFontNames(), {}); });
    }
    if (sizes) {
        QStringList points;
        for (int i = 8; i <= 72; ++i) points << QString::number(i);
        PassOver([&] { sizes->AddItems(points, {}); });
    }
    if (fonts) {
        PassOver([&] {
            UtilsMdl::ListItemFind(*fonts, QStringLiteral("Miriam"), UtilsMdl::ListFind::MatchExact, true,
                                   UtilsMdl::ListFind::ResultIndex, UtilsMdl::ListFind::SearchText);
        });
    }
    if (sizes) PassOver([&] { sizes->SetText(QStringLiteral("10")); });
}

// ---- Pressed state of the toggle keys

// Shows a toggle key pressed when its attribute is on and not pressed when it
// is off or mixed, touching the key only when the shown state changes (an
// "off" that follows nothing yet leaves the key as it was loaded).
void fMessage::toggleButtonUpdate(const QString& key, Shown& last, std::optional<bool> state) {
    const Shown now = !state ? Shown::Null : *state ? Shown::True : Shown::False;
    std::optional<bool> pressed;
    switch (now) {
    case Shown::Null:
        if (last != Shown::Null) pressed = false;
        break;
    case Shown::True:
        if (last != Shown::True) pressed = true;
        break;
    default:
        if (last == Shown::True || last == Shown::Null) pressed = false;
        break;
    }
    last = now;
    if (!pressed) return;
    PassOver([&] {
        if (cButton* button = TrovToolBarMessage->ButtonObject(key)) button->SetPressed(*pressed);
    });
}

void fMessage::BoldButtonUpdate(std::optional<bool> state) {
    toggleButtonUpdate(QStringLiteral("BOLD"), vBoldLast, state);
}
void fMessage::ItalicButtonUpdate(std::optional<bool> state) {
    toggleButtonUpdate(QStringLiteral("ITALIC"), vItalicLast, state);
}
void fMessage::UnderlineButtonUpdate(std::optional<bool> state) {
    toggleButtonUpdate(QStringLiteral("UNDERLINE"), vUnderlineLast, state);
}
void fMessage::StrikeThruButtonUpdate(std::optional<bool> state) {
    toggleButtonUpdate(QStringLiteral("STRIKETHRU"), vStrikeThruLast, state);
}
void fMessage::BulletsButtonUpdate(std::optional<bool> state) {
    toggleButtonUpdate(QStringLiteral("BULLETS"), vBulletLast, state);
}

// The keys and combos follow the selection: one read of its format drives
// the five toggle keys, then the font and size combos (a mixed font or size
// leaves its combo as it is; so does one the combo does not list).
void fMessage::txtBodyText_SelChange() {
    if (bSuppress) return;
    SelectionFormat format;
    if (!PassOver([&] { format = txtBodyText->SelFormat(); })) return;
    BoldButtonUpdate(format.bold);
    ItalicButtonUpdate(format.italic);
    UnderlineButtonUpdate(format.underline);
    StrikeThruButtonUpdate(format.strikeThru);
    BulletsButtonUpdate(format.bullet);
    const auto comboSelect = [this](const QString& key, const QString& text) {
        auto* combo = qobject_cast<OldComboBox*>(TrovToolBarMessage->ButtonControl(key));
        if (!combo) return;
        bSuppress = true;
        PassOver([&] {
            UtilsMdl::ListItemFind(*combo, text, UtilsMdl::ListFind::MatchExact, true, UtilsMdl::ListFind::ResultIndex,
                                   UtilsMdl::ListFind::SearchText);
        });
        bSuppress = false;
    };
    if (format.fontName && !Vb::Trim(*format.fontName).isEmpty()) {
        auto* fonts = qobject_cast<OldComboBox*>(TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_COMBO")));
        if (fonts && *format.fontName != fonts->Text()) comboSelect(QStringLiteral("FONTS_COMBO"), *format.fontName);
    }
    if (format.fontSize) {
        auto* sizes = qobject_cast<OldComboBox*>(TrovToolBarMessage->ButtonControl(QStringLiteral("FONTS_SIZES_COMBO")));
        if (sizes && std::trunc(*format.fontSize) != Vb::Val(sizes->Text()))
            comboSelect(QStringLiteral("FONTS_SIZES_COMBO"), QString::number(*format.fontSize));
    }
}
