#pragma once

#include "OrvantaCore/Gedcom/GedcomEncoding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class GedcomParser;

// One line of a GEDCOM file, taken apart. Cross-references are kept without
// their @ delimiters ("I1" for "@I1@"); `pointer` is set, and `value` left
// empty, when the whole value is a reference. "@@" in a value reads as "@".
struct GedcomLine {
    qint64 lineNumber = 0;
    int level = -1;
    QString xref;
    QString tag;
    QString value;
    QString pointer;
};

// The tags of the lines above a line, innermost first. A chain is a handle
// to immutable links, each holding one tag and the chain above it, so lines
// under the same parents share them: a file of many dropped lines deep in a
// record holds each parent's tag once, not once for every line.
class GedcomTagChain {
public:
    GedcomTagChain() = default;
    // The chain `up` with `tag` as its innermost line.
    GedcomTagChain(const QString& tag, const GedcomTagChain& up);
    static GedcomTagChain fromList(const QStringList& innermostFirst);

    bool isEmpty() const { return !link_; }
    qsizetype size() const { return link_ ? link_->size : 0; }
    QStringList toList() const;
    QString join(QStringView separator) const { return toList().join(separator); }

    friend bool operator==(const GedcomTagChain& a, const GedcomTagChain& b);

private:
    struct Link {
        QString tag;
        std::shared_ptr<const Link> up;
        qsizetype size = 0;
    };
    std::shared_ptr<const Link> link_;
};

// A line the parser could not place in the record tree. `superTags` are the
// tags of the lines above it, innermost first. `text` is the line's start:
// a long line is cut after maximumTextLength characters and ends in "…".
struct GedcomDroppedLine {
    static constexpr qsizetype maximumTextLength = 256;
    // Lists of dropped lines for people (the warnings, their text file) name
    // this many and count the rest: a hostile file drops millions.
    static constexpr qsizetype maximumListed = 10000;

    qint64 lineNumber = 0;
    QString text;
    QString reason;
    GedcomTagChain superTags;

    // The text kept of a dropped line.
    static QString shortened(QStringView text);

    // The super tags for display: "NOTE (INDI)", "DATE (BIRT, INDI)"; empty
    // for a line outside any record.
    QString context() const;

    // "Line N: reason [context]: text" for each line, at most maximumListed,
    // then how many more were dropped.
    static QString listText(const QList<GedcomDroppedLine>& lines);
    // "… and N more lines were dropped", or empty when none are left out.
    static QString notListedText(qsizetype total);
};
// Moved in memory as bytes: a list of a million dropped lines grows in place.
Q_DECLARE_TYPEINFO(GedcomTagChain, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(GedcomDroppedLine, Q_RELOCATABLE_TYPE);

// A node of the record tree: a light handle into the parser that made it, and
// valid while that parser lives and parses nothing else. CONT and CONC lines
// are joined into their parent's value and are not children.
class GedcomNode {
public:
    GedcomNode() = default;

    bool isValid() const { return parser_ != nullptr; }
    qint64 lineNumber() const;
    int level() const;
    const QString& tag() const;
    QString xref() const { return xrefView().toString(); }
    QString value() const { return valueView().toString(); }
    QString pointer() const { return pointerView().toString(); }
    QStringView xrefView() const;
    QStringView valueView() const;
    QStringView pointerView() const;

    // Children in file order.
    QList<GedcomNode> children() const;
    // The same for walking in a loop, without making a list.
    class ChildRange;
    ChildRange childNodes() const;
    qsizetype childCount() const;
    bool hasChildren() const;
    // The first child with the tag, or an invalid node.
    GedcomNode child(QStringView tag) const;
    QList<GedcomNode> childrenWithTag(QStringView tag) const;
    // The first child's value, or an empty string.
    QString childValue(QStringView tag) const;

    friend bool operator==(const GedcomNode& a, const GedcomNode& b)
    {
        return a.parser_ == b.parser_ && a.index_ == b.index_;
    }

private:
    friend class GedcomParser;
    GedcomNode(const GedcomParser* parser, quint32 index) : parser_(parser), index_(index) {}

    const GedcomParser* parser_ = nullptr;
    quint32 index_ = 0;
};

class GedcomNode::ChildRange {
public:
    class iterator {
    public:
        GedcomNode operator*() const { return GedcomNode(parser_, index_); }
        iterator& operator++();
        bool operator!=(const iterator& other) const { return index_ != other.index_; }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        friend class ChildRange;
        iterator(const GedcomParser* parser, quint32 index) : parser_(parser), index_(index) {}
        const GedcomParser* parser_;
        quint32 index_;
    };
    iterator begin() const { return iterator(parser_, first_); }
    iterator end() const { return iterator(parser_, end_); }

private:
    friend class GedcomNode;
    ChildRange(const GedcomParser* parser, quint32 first, quint32 end) : parser_(parser), first_(first), end_(end) {}
    const GedcomParser* parser_;
    quint32 first_;
    quint32 end_;
};

// Reads GEDCOM bytes into level-0 records. Bad lines never stop the parse:
// each goes to droppedLines() with its reason, and so do the lines under it.
// Of two records with the same cross-reference the first is kept.
//
// Memory is kept small for files of many megabytes: nodes are fixed-size
// slots in one array (pre-order, each knowing where its subtree ends), texts
// live in one shared character pool, tags are interned.
//
// Large files are parsed on several threads. The bytes are cut into segments
// (each at least parallelSegmentSize(), 8 MiB, at most one per hardware
// thread and four) just before level-0 lines, where the parse keeps no state
// from the lines above; each segment gets a parser of its own, owned by this
// one, which numbers its lines from the segment's first global line. The
// results are the same as those of one serial parse: records and dropped
// lines are joined in file order, and a file the segments cannot reproduce
// exactly (one cross-reference defined in two segments, an ASCII file with
// bytes above 0x7F, more tags than fit) is parsed again serially. UTF-16
// cannot be cut by looking at single bytes and is always parsed serially.
class GedcomParser {
public:
    using Encoding = GedcomEncoding::Encoding;
    // Called after each chunk read from a device; answering false cancels.
    using ProgressHandler = std::function<bool(qint64 bytesRead, qint64 bytesTotal)>;

    GedcomParser();
    ~GedcomParser();
    GedcomParser(const GedcomParser&) = delete;
    GedcomParser& operator=(const GedcomParser&) = delete;

    // Parse a whole file in memory. False only when the file is too large to
    // index (more than 4 G characters of text); bad lines are not failures.
    bool parse(const QByteArray& bytes);
    // Parse from an open device in chunks. False on a read error, when the
    // handler cancels, or when the file is too large; errorString() says why.
    // A file of known size large enough for several segments (see above) is
    // read whole first and then parsed; one that fails while being read
    // leaves no records.
    bool parse(QIODevice* device, const ProgressHandler& progress = {});

    // The smallest segment for a parse on several threads, and the most
    // segments (0: one per hardware thread, at most four). Tests set a few
    // bytes to cut small inputs at every record; bytes <= 0 restores both
    // defaults. Not for use while a parse runs.
    static void setParallelSegmentSizeForTesting(qsizetype bytes, int maximumSegments = 0);
    static qsizetype parallelSegmentSize();

    // The longest line read, in characters. The format allows 255, but
    // programs write long notes on one line; a line longer than this is
    // dropped (its bytes are skipped, never decoded whole), with the lines
    // under it.
    static constexpr qsizetype maximumLineLength = qsizetype(1) << 20;

    // Take one line apart (without its line end). Answers the reason it does
    // not parse, or an empty string.
    static QString parseLine(QStringView text, GedcomLine& line);

    const QList<GedcomNode>& records() const { return records_; }
    // The level-0 record with the cross-reference ("I1" or "@I1@").
    GedcomNode recordForXref(QStringView xref) const;
    GedcomNode header() const;
    Encoding encoding() const { return encoding_; }
    // Physical lines read, blank ones included.
    qint64 lineCount() const { return lineNumber_; }
    const QList<GedcomDroppedLine>& droppedLines() const { return dropped_; }
    // The same, moved out: droppedLines() is empty after.
    QList<GedcomDroppedLine> takeDroppedLines() { return std::exchange(dropped_, {}); }
    // The dropped lines as text for saving: "Line N: reason [context]: text".
    QString droppedLinesText() const;
    bool wasCancelled() const { return cancelled_; }
    QString errorString() const { return error_; }
    // The segments the last parse ran in: 1 when it was serial.
    qsizetype segmentCount() const { return segments_.empty() ? 1 : qsizetype(segments_.size()); }

private:
    friend class GedcomNode;
    friend class GedcomNode::ChildRange::iterator;

    struct TextRef {
        quint32 offset = 0;
        quint32 length = 0;
    };
    struct Slot {
        quint32 line = 0;
        quint16 level = 0;
        quint16 tag = 0;
        quint32 end = 0; // one past the last slot of the subtree
        TextRef value;
        TextRef xref;
        TextRef pointer;
    };
    struct Parts;

    void reset();
    void begin(Encoding encoding, qsizetype sizeHint);
    // Parses bytes held whole in memory, on several threads when they are
    // large enough. `pieces` are the offsets where a serial parse decodes
    // (see parseRange); devicePieces picks those of the chunked device read.
    void parseWhole(const QByteArray& bytes, Encoding encoding, bool devicePieces);
    bool parseInSegments(const QByteArray& bytes, Encoding encoding, const std::vector<qsizetype>& pieces);
    // Parses bytes [from, to), which start a line, numbering lines after
    // firstLine; the text is decoded a piece at a time, cut at every offset
    // of `pieces` (ascending, line starts) inside the range, and for a
    // `segment` also before level-0 lines in between.
    void parseRange(const char* data, qsizetype from, qsizetype to, const std::vector<qsizetype>& pieces,
                    qint64 firstLine, bool segment);
    GedcomNode findXref(const QString& key) const;
    void processText(QStringView text);
    void finish();
    void handleLine(QStringView raw, bool hasControl);
    // Decodes bytes [from, to) and parses their text. A piece longer than
    // the longest line could be holds lines whose bytes are skipped.
    void processBytes(const char* data, qsizetype from, qsizetype to);
    // Drops a line longer than maximumLineLength, given the bytes of its start.
    void dropOverlongLine(const char* data, qsizetype size);
    void dropOverlongLine(QStringView start);
    void drop(QStringView raw, const QString& reason, int level);
    // The chain of tags of the open lines above depth (the first `depth`
    // lines of the stack).
    GedcomTagChain chainAt(qsizetype depth);
    void closeTo(qsizetype depth);
    quint16 internTag(QStringView tag, bool* ok);
    bool store(QStringView text, TextRef& ref, bool unescape);
    // Appends a CONT or CONC line to the value of the slot at index.
    bool extend(quint32 index, QStringView separator, QStringView text);
    QStringView view(const TextRef& ref) const { return QStringView(pool_).mid(ref.offset, ref.length); }

    Encoding encoding_ = Encoding::UTF8;
    std::vector<Slot> slots_;
    std::vector<quint32> stack_;
    // chains_[i] is the chain of the first i + 1 lines of the stack, made
    // only when a dropped line needs it and valid for the first chainsValid_
    // entries: a chain stays shared while the lines above it stay open.
    std::vector<GedcomTagChain> chains_;
    qsizetype chainsValid_ = 0;
    QString pool_;
    QString decoded_; // the piece of text being parsed (see parseRange)
    QList<QString> tags_;
    QHash<QString, quint16> tagIds_;
    QString tagBuffer_;
    quint16 contTag_ = 0;
    quint16 concTag_ = 0;
    QList<GedcomNode> records_;
    QHash<QString, quint32> xrefs_;
    // Slot index → end of the room in the pool for a value that extend()
    // moved to the pool's end (continuation lines after subordinate lines).
    QHash<quint32, quint32> valueRoom_;
    QList<GedcomDroppedLine> dropped_;
    // The parsers of the segments of a parse on several threads, in file
    // order; empty after a serial parse.
    std::vector<std::unique_ptr<GedcomParser>> segments_;
    qint64 lineNumber_ = 0;
    int skipDeeperThan_ = -1;
    bool pendingCR_ = false;
    bool firstText_ = true;
    bool overflow_ = false;
    bool cancelled_ = false;
    QString error_;
};
