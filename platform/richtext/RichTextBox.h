#pragma once

// The rich-text box: a formatted text box that reads and writes RTF, with the
// selection members the mail windows format through.
//
// Text positions count a line break as two characters (CR LF), the way Text
// gives the text back: SelStart, SelLength and positions found in Text agree.
// Setting Text or inserting plain text turns CR LF, a lone CR and a lone LF
// each into one line break.
//
// Selection formatting reads as "mixed" (an empty optional) when the selected
// text differs; with nothing selected it reads the format new typing gets.

#include "Rtf.h"
#include "RichTextExport.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QTextEdit;
class QTextCursor;
class QTextDocument;
class QMimeData;
class RichTextEdit;

// The selection's format as the Sel* members read it, each empty when mixed.
struct SelectionFormat {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeThru;
    std::optional<QString> fontName;
    std::optional<double> fontSize;  // points
    std::optional<QColor> color;
    std::optional<bool> bullet;
};

class ORV_RICHTEXT_API RichTextBox : public QWidget {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent = nullptr);
    ~RichTextBox() override;

    // The whole text, line breaks as CR LF.
    QString Text() const;
    // Replaces the whole text; the format new typing gets stays, the caret goes to the start.
    void SetText(const QString& text);

    // The whole content as an RTF document.
    QByteArray TextRTF() const;
    // Replaces the whole content by an RTF document, or by plain text (one
    // character a byte) when the bytes are no RTF. The caret goes to the start.
    void SetTextRTF(const QByteArray& rtf);

    // Loads a file as RTF (as plain text when it is no RTF). Raises RuntimeError when it cannot be read.
    void LoadFile(const QString& path);
    // Saves the whole content as RTF, replacing the file. Raises RuntimeError when it cannot be written.
    void SaveFile(const QString& path);
    // Repaints the box.
    void Refresh();

    // The selection. Setting SelStart puts the caret there with nothing
    // selected; SelLength selects from SelStart on. Negative values raise
    // RuntimeError 380; values past the end stop at the end.
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    // The selected text; setting it replaces the selection as if typed (the
    // format new typing gets) and leaves the caret after it.
    QString SelText() const;
    void SetSelText(const QString& text);
    // The selection as an RTF document; setting it replaces the selection by
    // an RTF document, or by plain text (one character a byte) when the bytes are no RTF.
    QByteArray SelRTF() const;
    void SetSelRTF(const QByteArray& rtf);

    // Character format of the selection.
    std::optional<bool> SelBold() const;
    void SetSelBold(bool on);
    std::optional<bool> SelItalic() const;
    void SetSelItalic(bool on);
    std::optional<bool> SelUnderline() const;
    void SetSelUnderline(bool on);
    std::optional<bool> SelStrikeThru() const;
    void SetSelStrikeThru(bool on);
    std::optional<QString> SelFontName() const;
    void SetSelFontName(const QString& name);
    std::optional<double> SelFontSize() const;  // points
    void SetSelFontSize(double points);
    std::optional<QColor> SelColor() const;
    void SetSelColor(const QColor& color);
    // Colours and underlines each (start, length) range of the text, in one
    // edit so that a shown box lays out once; the selection stays as it is.
    void SetRangesColorUnderline(const QList<QPair<int, int>>& ranges, const QColor& color);

    // Every member above and SelBullet, read in one walk of the selection
    // (which stops once all of them are mixed).
    SelectionFormat SelFormat() const;

    // Paragraph format of the paragraphs the selection touches.
    std::optional<bool> SelBullet() const;
    void SetSelBullet(bool on);
    std::optional<int> SelIndent() const;  // twips; for a bulleted paragraph, where its bullet stands
    void SetSelIndent(int twips);
    // Gives each paragraph the selection touches the indent that change makes of its own.
    void ChangeSelIndents(const std::function<int(int twips)>& change);
    std::optional<int> SelAlignment() const;  // 0 left, 1 right, 2 centre
    void SetSelAlignment(int alignment);
    // The space between a bullet and its text, in twips, for paragraphs bulleted from now on.
    int BulletIndent() const;
    void SetBulletIndent(int twips);

    // Read-only for the user; code can still change text and format.
    bool Locked() const;
    void SetLocked(bool locked);

    // The clipboard. Copy puts the selection on it as RTF alone ("text/rtf" and
    // "application/rtf"); Paste replaces the selection by RTF when the clipboard
    // has it, else by its plain text, and is false when it has neither.
    void Copy() const;
    bool Paste();
    static bool ClipboardHasRTF();

    // The text widget inside, for focus and tests.
    QTextEdit* editor() const;

Q_SIGNALS:
    void Change();     // the text or its format changed, by the user or by code
    void SelChange();  // the selection or the caret moved
    void Click();
    void GotFocus();

private:
    friend class RichTextEdit;
    QTextDocument* doc() const;
    QTextCursor cursor() const;
    void setTextCursor(const QTextCursor& c);
    int toDoc(int external) const;
    int toExternal(int position) const;
    void insertPlain(QTextCursor& c, const QString& text);
    void insertFromMime(const QMimeData* mime);
    QMimeData* mimeForSelection(bool withPlainText) const;
    void selectionMoved();

    RichTextEdit* m_edit;
    int m_bulletIndent = 0;
    int m_lastSelStart = -1;
    int m_lastSelLength = -1;
};
