#pragma once

// Puts styled text into a TextEdit's document and keeps it there:
//
//   TextEdit { id: edit; readOnly: true; textFormat: TextEdit.RichText }
//   StyledTextBinder { document: edit.textDocument; text: model.text; textColor: Theme.textPrimary; ... }
//
// The text may instead be a block of a MessageBlockModel (blocks and block):
// the binder then reads it from the model, and follows the model's changes
// of it, without the text passing through the script engine, whose garbage
// collector would otherwise free the texts of views long gone all at once.
// A block of -1 empties the document.
//
// A longer value of the same text appends to the document (only the pieces
// from the first one that differs are written again), so a streamed reply
// re-lays out only its tail. Colours take effect together, one frame later;
// a change of text is written at once. The first text is written when the
// component around the binder is complete (Component.onCompleted time): a
// TextEdit empties its document as it completes, after its children.
//
// A TextEdit draws its whole document again at every change of it, so a long
// text that grows (a reply streamed into one view) would cost more at every
// refresh. With cutsGrowingText, once the document is long, what comes before
// its last paragraph (or before a line end of a long last paragraph, where
// the writer cut it) moves to a view of its own above, which no longer
// changes; the lines fall where they fall in one document. Those views are
// the rows of heads, each with a binder whose headOf is this one and whose
// head is its row; only the heads near the screen have a view (TextHeadColumn),
// and a view let go may be given another head. A change of width or fonts, or
// a text that no longer starts with what moved, brings it all back into one
// document.
//
// Making a view costs more than laying its text out, so a growing text keeps
// the next one ready: once its document is half as long as the limit, a row
// is made beyond the last cut, empty and hidden (headShown is false), in a
// frame of its own; the move then only fills it.
//
// Laying text out costs in proportion to its length, and a refresh of a fast
// reply may bring kilobytes at once: a text that grows shows at most
// kRevealStep more characters per frame (revealing is true meanwhile), and a
// move to a view above takes a frame of its own, so that no frame lays out
// more than a few lines' worth of text.
//
// Or the text is plain, shown as written in the body font at fontSize: given
// whole (plain), or as a model keeps it (source), which the binder follows in
// C++ like a block, so that a text streamed into a card never passes through
// the script engine either. Such a text may end with a trailer (the place of
// a caret after it), and it cuts a growing text as a block does, past
// growingTextLimit characters.
//
// The view takes hover events only while its text holds a link, and shows the
// pointing hand over one. Qt re-sends the pointer's position to every item
// that takes hover at each frame in which anything moved, and a text view
// answers with a hit test of its document: a streamed text under a resting
// pointer would pay it at every frame. Selectable text shows its I-beam
// without hover.

#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/MessageRendering/StyledText.h"
#include "Velmora/MessageRendering/StyledTextDocument.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class MessageBlockModel;

// The views above a growing text: one row each, made in order and never
// changed (the binder resets them all when it takes its text back).
class StyledTextHeads : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void add();
    void clear();

private:
    int m_count = 0;
};

class StyledTextBinder : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QVariant text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(velmora::MessageBlockModel *blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)
    Q_PROPERTY(int block READ block WRITE setBlock NOTIFY blockChanged)
    Q_MOC_INCLUDE("Velmora/MessageRendering/MessageBlockModel.h")
    Q_PROPERTY(QColor textColor MEMBER m_textColor WRITE setTextColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor WRITE setLabelColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor linkColor MEMBER m_linkColor WRITE setLinkColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor secondaryColor MEMBER m_secondaryColor WRITE setSecondaryColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor tableBorderColor MEMBER m_tableBorderColor WRITE setTableBorderColor NOTIFY paletteChanged)
    Q_PROPERTY(bool dark MEMBER m_dark WRITE setDark NOTIFY paletteChanged)
    Q_PROPERTY(qreal devicePixelRatio MEMBER m_dpr WRITE setDevicePixelRatio NOTIFY paletteChanged)
    Q_PROPERTY(QString fontFamily MEMBER m_family WRITE setFontFamily NOTIFY fontsChanged)
    Q_PROPERTY(QString monoFontFamily MEMBER m_monoFamily WRITE setMonoFontFamily NOTIFY fontsChanged)
    Q_PROPERTY(bool cutsGrowingText MEMBER m_cutsGrowingText NOTIFY cutsGrowingTextChanged)
    Q_PROPERTY(velmora::MessageTextSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString plain READ plain WRITE setPlain NOTIFY sourceChanged)
    Q_PROPERTY(double fontSize MEMBER m_fontSize WRITE setFontSize NOTIFY plainStyleChanged)
    Q_PROPERTY(double lineSpacing MEMBER m_lineSpacing WRITE setLineSpacing NOTIFY plainStyleChanged)
    Q_PROPERTY(QString trailer MEMBER m_trailer WRITE setTrailer NOTIFY plainStyleChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(int growingTextLimit MEMBER m_longText NOTIFY cutsGrowingTextChanged)
    Q_PROPERTY(QAbstractItemModel *heads READ heads CONSTANT)
    Q_PROPERTY(velmora::StyledTextBinder *headOf READ headOf WRITE setHeadOf NOTIFY headChanged)
    Q_PROPERTY(int head READ head WRITE setHead NOTIFY headChanged)
    // A view above whose part of the text has moved there (else it is the
    // one kept ready for the next move).
    Q_PROPERTY(bool headShown READ headShown NOTIFY headShownChanged)
    Q_PROPERTY(bool revealing READ revealing NOTIFY revealingChanged)
    // Counts the writes: a view bound to it (a caret placed after the text)
    // follows each one without a script handler run at every write.
    Q_PROPERTY(int revision READ revision NOTIFY written)
public:
    explicit StyledTextBinder(QObject *parent = nullptr);
    ~StyledTextBinder() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QVariant text() const { return QVariant::fromValue(m_text); }
    // Ignored while blocks is set.
    void setText(const QVariant &text);
    MessageBlockModel *blocks() const { return m_blocks; }
    void setBlocks(MessageBlockModel *blocks);
    int block() const { return m_block; }
    void setBlock(int block);
    // The text shown, without its styles (a copy button's); of a plain
    // text, without its trailer.
    Q_INVOKABLE QString plainText() const;

    MessageTextSource *source() const { return m_source; }
    void setSource(MessageTextSource *source);
    QString plain() const { return m_plain; }
    void setPlain(const QString &plain);
    void setFontSize(double size) { setPlainStyleValue(m_fontSize, size); }
    void setLineSpacing(double spacing) { setPlainStyleValue(m_lineSpacing, spacing); }
    void setTrailer(const QString &trailer) { setPlainStyleValue(m_trailer, trailer); }
    // A plain text that is not empty (its trailer aside).
    bool hasText() const { return m_hasText; }

    QAbstractItemModel *heads() const { return m_heads; }
    StyledTextBinder *headOf() const { return m_headOf; }
    void setHeadOf(StyledTextBinder *binder);
    int head() const { return m_head; }
    void setHead(int head);
    bool headShown() const { return m_headShown; }
    // Past this many characters a growing text moves its start to a view above.
    static constexpr int kLongText = 1600;
    // What a growing text shows more per frame, at most.
    static constexpr qsizetype kRevealStep = 600;
    // Part of a grown text is still to be shown.
    bool revealing() const { return m_revealing; }
    int revision() const { return m_revision; }

    void setTextColor(const QColor &c) { setPaletteValue(m_textColor, c); }
    void setLabelColor(const QColor &c) { setPaletteValue(m_labelColor, c); }
    void setLinkColor(const QColor &c) { setPaletteValue(m_linkColor, c); }
    void setSecondaryColor(const QColor &c) { setPaletteValue(m_secondaryColor, c); }
    void setTableBorderColor(const QColor &c) { setPaletteValue(m_tableBorderColor, c); }
    void setDark(bool dark) { setPaletteValue(m_dark, dark); }
    void setDevicePixelRatio(qreal dpr) { setPaletteValue(m_dpr, dpr); }
    void setFontFamily(const QString &family);
    void setMonoFontFamily(const QString &family);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void documentChanged();
    void textChanged();
    void blocksChanged();
    void blockChanged();
    void paletteChanged();
    void fontsChanged();
    void cutsGrowingTextChanged();
    void headChanged();
    void headShownChanged();
    // The start of the text moved to one more view above.
    void cutsChanged();
    void revealingChanged();
    void sourceChanged();
    void plainStyleChanged();
    void hasTextChanged();
    // The document was brought to a new text.
    void written();

private:
    template<typename T>
    void setPaletteValue(T &member, const T &value)
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT paletteChanged();
        scheduleWrite();
    }
    // A plain text in another style is written again whole.
    template<typename T>
    void setPlainStyleValue(T &member, const T &value)
    {
        if (member == value)
            return;
        member = value;
        m_trailerPiece.reset();
        m_plainShown.clear();
        Q_EMIT plainStyleChanged();
        readPlain();
    }
    Q_SLOT void completed();
    // The view takes hover for its links, and only for them.
    void followLinks();
    Q_SLOT void showLinkCursor(const QString &link);
    void show(StyledText value);
    void readBlock();
    void readPlain();
    void scheduleWrite();
    void write();
    TextPalette palette() const;
    // The text from from to to (the end when negative).
    StyledText slice(qsizetype from, qsizetype to = -1);
    StyledText headText(int head);
    void readHead();
    bool cutHead();
    // A view above is not kept ready yet, and the text is long enough to want one.
    bool wantsSpareHead() const;
    void takeHeadsBack();
    // The text after the views above, as far as it is shown.
    StyledText shownTail(qsizetype from);
    void setRevealing(bool revealing);
    // The next step of a growing text, after the next frame.
    void scheduleStep();
    void step();

    struct Cut {
        qsizetype end = 0;            // where the text after the views above starts
        bool withinParagraph = false; // else a line break of the text is dropped there
    };

    QPointer<QQuickTextDocument> m_document;
    QPointer<QQuickItem> m_view; // the text edit the document is of
    // The pieces the text starts with that hold no link, as last looked through.
    QList<StyledText::Piece> m_linkFree;
    std::unique_ptr<StyledTextWriter> m_writer;
    StyledText m_text;
    QPointer<MessageBlockModel> m_blocks;
    int m_block = -1;
    QColor m_textColor = Qt::black;
    QColor m_labelColor = Qt::black;
    QColor m_linkColor = Qt::blue;
    QColor m_secondaryColor = Qt::gray;
    QColor m_tableBorderColor = Qt::black;
    bool m_dark = false;
    qreal m_dpr = 1;
    QString m_family;
    QString m_monoFamily;
    bool m_complete = false;
    bool m_scheduled = false;
    bool m_waitsForCompletion = false;

    // A plain text: where it comes from, and how it is styled.
    bool m_plainMode = false;
    QPointer<MessageTextSource> m_source;
    QString m_plain;
    double m_fontSize = 14;
    double m_lineSpacing = 4;
    QString m_trailer;
    StyledText::Piece m_trailerPiece;
    QString m_plainShown; // the plain text last shown, for telling a growing one
    std::optional<bool> m_plainGrew;
    bool m_hasText = false;

    bool m_cutsGrowingText = false;
    int m_longText = kLongText;
    StyledTextHeads *m_heads = nullptr;
    QList<Cut> m_cuts;
    qreal m_cutWidth = 0;
    MarkdownFonts m_cutFonts;
    bool m_growing = false; // the last text went on from the one before
    qsizetype m_shownEnd = 0; // where the text shown so far ends
    bool m_revealing = false;
    int m_revision = 0;
    bool m_stepScheduled = false;
    QMetaObject::Connection m_stepFrame;
    // The piece the text after the cuts starts with, kept while its source
    // piece and offset stay, so that the writer sees the same piece.
    StyledText::Piece m_sliceSource;
    qsizetype m_sliceFrom = -1;
    StyledText::Piece m_slicePiece;
    // A view above another binder's text.
    QPointer<StyledTextBinder> m_headOf;
    int m_head = -1;
    bool m_headContinues = false;
    bool m_headShown = false;
};

} // namespace velmora
