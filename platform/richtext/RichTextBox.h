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
#include <QTextCharFormat>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTextEdit;
class QTextCursor;
class QTextDocument;
class QMimeData;
class QTimer;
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
    // Finds ranges to colour. It is given the text as the document holds it
    // (each line break one QChar::ParagraphSeparator) at least as far as the
    // part in the box, the end of that part, and, for a finder that must
    // look past that end, the way to the whole text (with any part a fill in
    // steps has still to put in; made when first asked for, in the same
    // string as the first). It gives, in order, the (start, length) ranges
    // of that part it has not given before, as places in that text. The end
    // is the text's end or follows a blank or a line break; a range never
    // crosses it.
    using WholeText = std::function<const QString&()>;
    using RangeFinder = std::function<QList<QPair<int, int>>(const QString& text, int end, const WholeText& whole)>;
    // Colours and underlines the ranges find gives, in one edit so that a
    // shown box lays out once; while the box fills in steps, those of the
    // part in now, and then those of each part as it goes in. find is
    // always called at least once, at once. The selection stays as it is.
    void SetRangesColorUnderline(const RangeFinder& find, const QColor& color);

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

    // Filling in steps (off unless set): a long text set by SetText goes in
    // at once only as far as the box shows and somewhat more; the rest is
    // appended in short steps while window messages run. Anything that reads
    // or changes the text, its format or the selection beyond the part in,
    // editor(), and the user's keys, clicks (a scroll bar's too) and drops
    // first put the rest in, so they see the whole text; the wheel scrolls
    // what is in. A new text or RTF drops what was left.
    void SetFillInSteps(bool on);
    // True while part of the text set is still to go in.
    bool Filling() const;
    // Puts in at once whatever of the text set is still to go in.
    void CompleteFill();

    // Read-only for the user; code can still change text and format.
    bool Locked() const;
    void SetLocked(bool locked);

    // The clipboard. Copy puts the selection on it as RTF alone ("text/rtf" and
    // "application/rtf"); Paste replaces the selection by RTF when the clipboard
    // has it, else by its plain text, and is false when it has neither.
    void Copy() const;
    bool Paste();
    static bool ClipboardHasRTF();

    // The text widget inside, for focus and tests; its document holds the whole text.
    QTextEdit* editor() const;

Q_SIGNALS:
    void Change();     // the text or its format changed, by the user or by code
    void SelChange();  // the selection or the caret moved
    void Click();
    void GotFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // The text set, as the document holds it; built from the document when
    // it holds something else.
    const QString& plainText() const;
    int presentExternalLength() const;
    QSizeF shownArea() const;
    qsizetype firstPartLength() const;
    void completeFill() const;
    void dropFill();
    void watchDocument();
    void replaceDocument();
    void releaseRetired();
    void fillStep();
    void appendPart(qsizetype want);
    const QString& wholePlainText() const;
    QList<QPair<int, int>> runFinder(const RangeFinder& find) const;
    void mergeRanges(QTextCursor& c, const QList<QPair<int, int>>& ranges, const QTextCharFormat& format);

    RichTextEdit* m_edit;
    QTimer* m_fillTimer = nullptr;
    bool m_fillInSteps = false;
    // The text last set, as the document holds it, and how much of it is in
    // the document; kept while the document holds that part and nothing else.
    // A fill in steps keeps the text as given from m_restAt on until it is
    // turned into the document's form a part at a time.
    mutable QString m_plain;
    mutable qsizetype m_plainIn = 0;
    mutable bool m_plainKept = false;
    mutable QString m_rest;
    mutable qsizetype m_restAt = 0;
    // Above 0 while the box puts in its own text or format (not a change of the text set).
    int m_ownEdit = 0;
    // The finders a fill in steps runs on each part it puts in.
    struct Painter {
        RangeFinder find;
        QTextCharFormat format;
    };
    std::vector<Painter> m_painters;
    QTextCharFormat m_fillFormat;  // the format the text set went in with
    std::vector<QTextDocument*> m_retired;  // documents replaced, released at the next step
    int m_bulletIndent = 0;
    int m_lastSelStart = -1;
    int m_lastSelLength = -1;
};
