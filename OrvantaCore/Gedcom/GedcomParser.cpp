#include "OrvantaCore/Gedcom/GedcomParser.h"

#include <QIODevice>
#include <QSysInfo>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <thread>

namespace GedcomParserDetail {

constexpr int maximumLevel = 99;
constexpr qint64 chunkSize = 4 * 1024 * 1024;
constexpr qint64 detectSize = 1024 * 1024;
constexpr qsizetype segmentPieceSize = 1024 * 1024;
// A line of more bytes than this is longer than GedcomParser::maximumLineLength
// in any encoding (no character takes more than four bytes), so its bytes are
// skipped without decoding them. Shorter ones are decoded and measured.
constexpr qsizetype overlongLineBytes = 4 * GedcomParser::maximumLineLength;
// The bytes of an over-long line decoded for its dropped line's text: enough
// for GedcomDroppedLine::maximumTextLength characters in any encoding.
constexpr qsizetype overlongStartBytes = 4 * GedcomDroppedLine::maximumTextLength + 4;

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

inline bool isTagCharacter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Where a chunk of bytes may be cut so that the next chunk starts a line:
// just after the last CR or LF (in 16-bit units for UTF-16). 0 when there is
// no line end.
qsizetype cutAfterLastLineEnd(const QByteArray& bytes, GedcomEncoding::Encoding encoding)
{
    using Encoding = GedcomEncoding::Encoding;
    if (encoding == Encoding::UTF16LE || encoding == Encoding::UTF16BE) {
        const bool le = encoding == Encoding::UTF16LE;
        for (qsizetype i = (bytes.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
            const char lo = le ? bytes[i] : bytes[i + 1];
            const char hi = le ? bytes[i + 1] : bytes[i];
            if (hi == 0 && (lo == '\n' || lo == '\r'))
                return i + 2;
        }
        return 0;
    }
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i + 1;
    }
    return 0;
}

bool isUtf16(GedcomEncoding::Encoding encoding)
{
    return encoding == GedcomEncoding::Encoding::UTF16LE || encoding == GedcomEncoding::Encoding::UTF16BE;
}

// The character of the line-end kind at byte offset i (a character start),
// or 0 for any other character.
inline char lineEndAt(const char* data, qsizetype i, qsizetype size, GedcomEncoding::Encoding encoding)
{
    if (isUtf16(encoding)) {
        if (i + 1 >= size)
            return 0;
        const bool le = encoding == GedcomEncoding::Encoding::UTF16LE;
        const char lo = le ? data[i] : data[i + 1];
        const char hi = le ? data[i + 1] : data[i];
        return hi == 0 && (lo == '\n' || lo == '\r') ? lo : 0;
    }
    return data[i] == '\n' || data[i] == '\r' ? data[i] : 0;
}

// The offset of the first line end in bytes [from, to), which start at a
// character; `to` when there is none.
qsizetype firstLineEnd(const char* data, qsizetype from, qsizetype to, GedcomEncoding::Encoding encoding)
{
    if (isUtf16(encoding)) {
        for (qsizetype i = from; i + 1 < to; i += 2)
            if (lineEndAt(data, i, to, encoding))
                return i;
        return to;
    }
    for (qsizetype i = from; i < to; ++i)
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    return to;
}

// The offset after the line end at `at` (CR LF counts as one); `crAtEnd`
// tells that a CR ended the bytes, so that an LF starting the next ones
// belongs to it.
qsizetype afterLineEnd(const char* data, qsizetype at, qsizetype to, GedcomEncoding::Encoding encoding, bool* crAtEnd)
{
    const qsizetype unit = isUtf16(encoding) ? 2 : 1;
    *crAtEnd = false;
    if (at >= to)
        return to;
    const bool cr = lineEndAt(data, at, to, encoding) == '\r';
    qsizetype next = at + unit;
    if (cr) {
        if (next < to && lineEndAt(data, next, to, encoding) == '\n')
            next += unit;
        else if (next >= to)
            *crAtEnd = true;
    }
    return std::min(next, to);
}

// Where a serial parse decodes bytes held in memory: after a window of a few
// megabytes cut after its last line end, as parse(QByteArray) does; with
// `device` at the cuts the chunked device read makes (a first read for the
// detection, then chunks, each cut after the last line end of what is held).
// The decoding of some encodings depends on the piece (ASCII reads a piece
// that is valid UTF-8 as UTF-8), so a parse on several threads decodes at the
// same offsets. Starts with 0 and ends with the size.
std::vector<qsizetype> serialPieces(const QByteArray& bytes, GedcomEncoding::Encoding encoding, bool device)
{
    const qsizetype size = bytes.size();
    std::vector<qsizetype> out{0};
    qsizetype pos = 0;
    if (device) {
        qsizetype held = std::min<qsizetype>(size, detectSize);
        while (held < size) {
            held = std::min<qsizetype>(size, held + chunkSize);
            const qsizetype cut =
                cutAfterLastLineEnd(QByteArray::fromRawData(bytes.constData() + pos, held - pos), encoding);
            if (cut > 0) {
                pos += cut;
                out.push_back(pos);
            }
        }
    } else {
        while (pos < size) {
            qsizetype window = chunkSize;
            qsizetype end = 0;
            for (;;) {
                if (size - pos <= window) {
                    end = size;
                    break;
                }
                const qsizetype cut =
                    cutAfterLastLineEnd(QByteArray::fromRawData(bytes.constData() + pos, window), encoding);
                if (cut > 0) {
                    end = pos + cut;
                    break;
                }
                window *= 2; // an over-long line
            }
            out.push_back(end);
            pos = end;
        }
    }
    if (out.back() != size)
        out.push_back(size);
    return out;
}

std::atomic<qsizetype> segmentSizeSetting{0};
std::atomic<int> maximumSegmentsSetting{0};
constexpr qsizetype defaultSegmentSize = 8 * 1024 * 1024;
constexpr int defaultMaximumSegments = 4;

int hardwareThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// How many segments bytes of this size are cut into; below 2 a serial parse.
qsizetype segmentsFor(qsizetype bytes)
{
    const qsizetype set = segmentSizeSetting.load();
    const qsizetype segmentSize = set > 0 ? set : defaultSegmentSize;
    const int setMaximum = maximumSegmentsSetting.load();
    const int maximum = setMaximum > 0 ? setMaximum : std::min(hardwareThreads(), defaultMaximumSegments);
    return std::min<qsizetype>(maximum, bytes / segmentSize);
}

// The first start of a level-0 line at or after `from`: just after a line end
// and followed by a blank. -1 when there is none.
qsizetype nextRecordStart(const char* data, qsizetype size, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 1); i + 1 < size; ++i) {
        if (data[i] == '0' && (data[i + 1] == ' ' || data[i + 1] == '\t') && (data[i - 1] == '\n' || data[i - 1] == '\r'))
            return i;
    }
    return -1;
}

// Offsets cutting the bytes into about `count` segments at level-0 lines;
// starts with 0 and ends with the size. Fewer when there are too few
// level-0 lines.
std::vector<qsizetype> segmentCuts(const char* data, qsizetype size, qsizetype count)
{
    std::vector<qsizetype> cuts{0};
    for (qsizetype k = 1; k < count; ++k) {
        const qsizetype target = qsizetype(double(size) * double(k) / double(count));
        const qsizetype cut = nextRecordStart(data, size, std::max(target, cuts.back() + 1));
        if (cut < 0)
            break;
        cuts.push_back(cut);
    }
    cuts.push_back(size);
    return cuts;
}

struct SegmentCount {
    qint64 lines = 0;
    bool highBytes = false; // any byte above 0x7F
};

// The high bit of each byte of `word` that is zero, exactly.
inline quint64 zeroBytes(quint64 word)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((word & low7) + low7) | word | low7);
}

// Physical lines as the parser counts them: CRLF once, CR and LF alone once
// each, and a last line without a line end. Eight bytes at a time: this pass
// runs over the whole file before the parse can start.
SegmentCount countLines(const char* data, qsizetype size)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    quint64 all = 0;
    qint64 ends = 0, pairs = 0;
    bool previousCR = false;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        all |= word;
        const quint64 lf = zeroBytes(word ^ (ones * '\n'));
        const quint64 cr = zeroBytes(word ^ (ones * '\r'));
        // Bytes are in memory order from the low end on little-endian
        // machines, so a CR's LF sits 8 bits above it.
        const quint64 crBeforeLf = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? (cr << 8) & lf : (cr >> 8) & lf;
        ends += std::popcount(lf | cr);
        pairs += std::popcount(crBeforeLf);
        const unsigned char first = p[i];
        pairs += previousCR && first == '\n';
        previousCR = p[i + 7] == '\r';
    }
    for (; i < size; ++i) {
        const unsigned char c = p[i];
        all |= c;
        ends += c == '\n' || c == '\r';
        pairs += previousCR && c == '\n';
        previousCR = c == '\r';
    }
    SegmentCount out;
    out.lines = ends - pairs;
    if (size > 0 && p[size - 1] != '\n' && p[size - 1] != '\r')
        ++out.lines;
    out.highBytes = (all & (ones * 0x80)) != 0;
    return out;
}

// Runs task(0) .. task(count - 1) on up to one thread per hardware thread,
// this one included, and returns when all are done.
template<typename Task>
void runParallel(size_t count, const Task& task)
{
    const size_t threads = std::min<size_t>(count, size_t(hardwareThreads()));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            task(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
}

void preferLargePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr large = quintptr(2) << 20;
    const quintptr begin = (quintptr(data) + large - 1) & ~(large - 1);
    const quintptr end = (quintptr(data) + bytes) & ~(large - 1);
    if (data && end > begin) madvise(reinterpret_cast<void*>(begin), size_t(end - begin), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace GedcomParserDetail

// The pieces of a parsed line as views into the line's text.
struct GedcomParser::Parts {
    int level = -1;
    QStringView xref;
    QStringView tag;
    QStringView value;
    QStringView pointer;
    QStringView rawValue; // the value as written, even when a pointer
    bool escaped = false; // the value holds "@@"
};

namespace GedcomParserDetail {

// Whether the text holds "@@": a plain loop, as every line's value is asked.
inline bool hasDoubledAt(QStringView text)
{
    const char16_t* p = text.utf16();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (p[i] == u'@' && p[i - 1] == u'@')
            return true;
    return false;
}

// Take a line apart; answers the reason it does not parse or nullptr.
// `text` starts at its first non-blank character.
template<typename PartsT>
const char* splitLine(QStringView text, PartsT& parts)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int level = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        if (level <= maximumLevel)
            level = level * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    if (i == 0)
        return "no level number";
    if (level > maximumLevel)
        return "level number too large";
    parts.level = level;
    if (i < n && !isBlank(text[i]))
        return "no space after the level number";
    while (i < n && isBlank(text[i]))
        ++i;
    if (i == n)
        return "missing tag";
    if (text[i] == u'@') {
        const qsizetype close = text.indexOf(u'@', i + 1);
        if (close < 0)
            return "unterminated cross-reference";
        if (close == i + 1)
            return "empty cross-reference";
        parts.xref = text.mid(i + 1, close - i - 1);
        i = close + 1;
        if (i < n && !isBlank(text[i]))
            return "no space after the cross-reference";
        while (i < n && isBlank(text[i]))
            ++i;
        if (i == n)
            return "missing tag";
    }
    const qsizetype tagStart = i;
    while (i < n && !isBlank(text[i])) {
        if (!isTagCharacter(text[i].unicode()))
            return "invalid tag";
        ++i;
    }
    parts.tag = text.mid(tagStart, i - tagStart);
    if (i < n)
        ++i; // the one delimiter before the value
    QStringView value = text.mid(i);
    if (value.size() >= 3 && value.front() == u'@' && value.back() == u'@' && value[1] != u'#'
        && !value.mid(1, value.size() - 2).contains(u'@')) {
        parts.pointer = value.mid(1, value.size() - 2);
        value = {};
    }
    parts.rawValue = text.mid(i);
    parts.value = value;
    parts.escaped = hasDoubledAt(value);
    return nullptr;
}

QString unescaped(QStringView value)
{
    QString out = value.toString();
    out.replace(QStringLiteral("@@"), QStringLiteral("@"));
    return out;
}

} // namespace GedcomParserDetail

// ---- GedcomDroppedLine ----------------------------------------------------

QString GedcomDroppedLine::context() const
{
    const QStringList tags = superTags.toList();
    if (tags.isEmpty())
        return {};
    if (tags.size() == 1)
        return tags.first();
    return tags.first() + QStringLiteral(" (") + tags.mid(1).join(QStringLiteral(", ")) + u')';
}

QString GedcomDroppedLine::shortened(QStringView text)
{
    if (text.size() <= maximumTextLength)
        return text.toString();
    qsizetype kept = maximumTextLength;
    if (text[kept - 1].isHighSurrogate())
        --kept; // no half character
    return text.first(kept).toString() + QChar(0x2026);
}

// ---- GedcomTagChain -------------------------------------------------------

GedcomTagChain::GedcomTagChain(const QString& tag, const GedcomTagChain& up)
    : link_(std::make_shared<Link>(Link{tag, up.link_, up.size() + 1}))
{
}

GedcomTagChain GedcomTagChain::fromList(const QStringList& innermostFirst)
{
    GedcomTagChain chain;
    for (auto it = innermostFirst.crbegin(); it != innermostFirst.crend(); ++it)
        chain = GedcomTagChain(*it, chain);
    return chain;
}

QStringList GedcomTagChain::toList() const
{
    QStringList out;
    out.reserve(size());
    for (const Link* link = link_.get(); link; link = link->up.get())
        out.append(link->tag);
    return out;
}

bool operator==(const GedcomTagChain& a, const GedcomTagChain& b)
{
    if (a.size() != b.size())
        return false;
    const GedcomTagChain::Link* x = a.link_.get();
    const GedcomTagChain::Link* y = b.link_.get();
    for (; x && x != y; x = x->up.get(), y = y->up.get())
        if (x->tag != y->tag)
            return false;
    return true;
}

// ---- GedcomNode -----------------------------------------------------------

qint64 GedcomNode::lineNumber() const
{
    return parser_ ? parser_->slots_[index_].line : 0;
}

int GedcomNode::level() const
{
    return parser_ ? parser_->slots_[index_].level : -1;
}

const QString& GedcomNode::tag() const
{
    static const QString none;
    return parser_ ? parser_->tags_[parser_->slots_[index_].tag] : none;
}

QStringView GedcomNode::xrefView() const
{
    return parser_ ? parser_->view(parser_->slots_[index_].xref) : QStringView();
}

QStringView GedcomNode::valueView() const
{
    return parser_ ? parser_->view(parser_->slots_[index_].value) : QStringView();
}

QStringView GedcomNode::pointerView() const
{
    return parser_ ? parser_->view(parser_->slots_[index_].pointer) : QStringView();
}

QList<GedcomNode> GedcomNode::children() const
{
    QList<GedcomNode> out;
    if (!parser_)
        return out;
    const auto& nodes = parser_->slots_;
    for (quint32 i = index_ + 1; i < nodes[index_].end; i = nodes[i].end)
        out.append(GedcomNode(parser_, i));
    return out;
}

GedcomNode::ChildRange GedcomNode::childNodes() const
{
    if (!parser_)
        return ChildRange(nullptr, 0, 0);
    return ChildRange(parser_, index_ + 1, parser_->slots_[index_].end);
}

GedcomNode::ChildRange::iterator& GedcomNode::ChildRange::iterator::operator++()
{
    index_ = parser_->slots_[index_].end;
    return *this;
}

qsizetype GedcomNode::childCount() const
{
    if (!parser_)
        return 0;
    qsizetype count = 0;
    const auto& nodes = parser_->slots_;
    for (quint32 i = index_ + 1; i < nodes[index_].end; i = nodes[i].end)
        ++count;
    return count;
}

bool GedcomNode::hasChildren() const
{
    return parser_ && parser_->slots_[index_].end > index_ + 1;
}

GedcomNode GedcomNode::child(QStringView tag) const
{
    if (!parser_)
        return {};
    const auto& nodes = parser_->slots_;
    for (quint32 i = index_ + 1; i < nodes[index_].end; i = nodes[i].end) {
        if (parser_->tags_[nodes[i].tag] == tag)
            return GedcomNode(parser_, i);
    }
    return {};
}

QList<GedcomNode> GedcomNode::childrenWithTag(QStringView tag) const
{
    QList<GedcomNode> out;
    if (!parser_)
        return out;
    const auto& nodes = parser_->slots_;
    for (quint32 i = index_ + 1; i < nodes[index_].end; i = nodes[i].end) {
        if (parser_->tags_[nodes[i].tag] == tag)
            out.append(GedcomNode(parser_, i));
    }
    return out;
}

QString GedcomNode::childValue(QStringView tag) const
{
    return child(tag).value();
}

// ---- GedcomParser ---------------------------------------------------------

GedcomParser::GedcomParser()
{
    reset();
}

GedcomParser::~GedcomParser() = default;

void GedcomParser::reset()
{
    slots_ = {};
    stack_.clear();
    chains_.clear();
    chainsValid_ = 0;
    pool_.clear();
    decoded_ = QString();
    tags_.clear();
    tagIds_.clear();
    records_.clear();
    xrefs_.clear();
    valueRoom_.clear();
    dropped_.clear();
    segments_.clear();
    lineNumber_ = 0;
    skipDeeperThan_ = -1;
    pendingCR_ = false;
    firstText_ = true;
    overflow_ = false;
    cancelled_ = false;
    error_.clear();
    bool ok = true;
    tags_.append(QString()); // tag 0: none
    contTag_ = internTag(u"CONT", &ok);
    concTag_ = internTag(u"CONC", &ok);
}

void GedcomParser::begin(Encoding encoding, qsizetype sizeHint)
{
    reset();
    encoding_ = encoding;
    // Generous guesses (a line per 12 bytes, values no longer than the text)
    // so that nothing is copied while growing; pages never written are never
    // made resident.
    const qsizetype hint = std::min<qsizetype>(sizeHint, qsizetype(1) << 31);
    slots_.reserve(size_t(hint / 12));
    pool_.reserve(hint);
    xrefs_.reserve(hint / 400);
    // Both fill front to back, a page at a time: in large pages the first
    // touches cost a fraction.
    GedcomParserDetail::preferLargePages(slots_.data(), slots_.capacity() * sizeof(Slot));
    GedcomParserDetail::preferLargePages(pool_.data(), size_t(pool_.capacity()) * sizeof(QChar));
}

bool GedcomParser::parse(const QByteArray& bytes)
{
    parseWhole(bytes, GedcomEncoding::detect(bytes), false);
    return !overflow_;
}

bool GedcomParser::parse(QIODevice* device, const ProgressHandler& progress)
{
    using namespace GedcomParserDetail;
    reset();
    if (!device || !device->isReadable()) {
        error_ = QStringLiteral("The file could not be read.");
        return false;
    }
    const qint64 total = device->isSequential() ? -1 : device->size();
    QByteArray buffer = device->read(detectSize);
    const Encoding encoding = GedcomEncoding::detect(buffer);
    // A file large enough for several segments is read whole first: the
    // segments are cut in the bytes of the whole file.
    const bool whole = total > 0 && !isUtf16(encoding) && segmentsFor(qsizetype(total)) >= 2;
    if (whole) {
        encoding_ = encoding;
        buffer.reserve(qsizetype(total) + chunkSize);
        // Every page of it is written once: in large pages the first touches
        // cost a fraction.
        preferLargePages(buffer.data(), size_t(buffer.capacity()));
    } else {
        begin(encoding, total > 0 ? qsizetype(total) : 0);
    }
    qint64 done = buffer.size();
    bool atEnd = false;
    // Set while the bytes of an over-long line are skipped up to its end.
    bool skipping = false;
    const qsizetype unit = isUtf16(encoding) ? 2 : 1;
    while (!overflow_) {
        if (!atEnd) {
            // Read straight onto the end of what is left over.
            const qsizetype kept = buffer.size();
            buffer.resize(kept + chunkSize);
            const qint64 got = device->read(buffer.data() + kept, chunkSize);
            buffer.resize(kept + std::max<qint64>(got, 0));
            if (got <= 0 && !device->atEnd()) {
                if (device->isSequential() && device->waitForReadyRead(30000))
                    continue;
                if (!device->isSequential()) {
                    error_ = QStringLiteral("The file could not be read: %1").arg(device->errorString());
                    finish();
                    return false;
                }
            }
            atEnd = got <= 0;
            done += std::max<qint64>(got, 0);
            if (progress && !progress(done, total)) {
                cancelled_ = true;
                error_ = QStringLiteral("The import was cancelled.");
                finish();
                return false;
            }
        }
        if (whole) {
            if (!atEnd)
                continue;
            parseWhole(buffer, encoding, true);
            break;
        }
        if (skipping) {
            const qsizetype end = firstLineEnd(buffer.constData(), 0, buffer.size(), encoding_);
            if (end == buffer.size()) {
                buffer.remove(0, buffer.size() & ~(unit - 1));
                if (atEnd)
                    break;
                continue;
            }
            bool crAtEnd = false;
            buffer.remove(0, afterLineEnd(buffer.constData(), end, buffer.size(), encoding_, &crAtEnd));
            pendingCR_ = crAtEnd;
            skipping = false;
        }
        if (atEnd) {
            processText(GedcomEncoding::decode(buffer, encoding_));
            break;
        }
        // Decode only whole lines, so that no character is cut in two; an
        // over-long line waits for more bytes.
        const qsizetype cut = cutAfterLastLineEnd(buffer, encoding_);
        if (cut == 0) {
            // A line without an end yet, too long to be read: dropped from
            // its start, and the rest of it is skipped as it arrives.
            if (buffer.size() > overlongLineBytes) {
                dropOverlongLine(buffer.constData(), buffer.size());
                buffer.remove(0, buffer.size() & ~(unit - 1));
                skipping = true;
            }
            continue;
        }
        processText(GedcomEncoding::decode(buffer.first(cut), encoding_));
        buffer.remove(0, cut);
    }
    buffer = QByteArray();
    finish();
    if (overflow_)
        error_ = QStringLiteral("The file is too large to import.");
    return !overflow_;
}

void GedcomParser::setParallelSegmentSizeForTesting(qsizetype bytes, int maximumSegments)
{
    using namespace GedcomParserDetail;
    segmentSizeSetting = std::max<qsizetype>(bytes, 0);
    maximumSegmentsSetting = bytes > 0 ? std::max(maximumSegments, 0) : 0;
}

qsizetype GedcomParser::parallelSegmentSize()
{
    using namespace GedcomParserDetail;
    const qsizetype set = segmentSizeSetting.load();
    return set > 0 ? set : defaultSegmentSize;
}

void GedcomParser::parseWhole(const QByteArray& bytes, Encoding encoding, bool devicePieces)
{
    using namespace GedcomParserDetail;
    const std::vector<qsizetype> pieces = serialPieces(bytes, encoding, devicePieces);
    if (!isUtf16(encoding) && segmentsFor(bytes.size()) >= 2 && parseInSegments(bytes, encoding, pieces))
        return;
    begin(encoding, bytes.size());
    parseRange(bytes.constData(), 0, bytes.size(), pieces, 0, false);
    finish();
}

void GedcomParser::parseRange(const char* data, qsizetype from, qsizetype to, const std::vector<qsizetype>& pieces,
                              qint64 firstLine, bool segment)
{
    using GedcomParserDetail::segmentPieceSize;
    lineNumber_ = firstLine;
    firstText_ = from == 0; // a byte order mark only at the file's start
    auto next = std::upper_bound(pieces.begin(), pieces.end(), from);
    qsizetype pos = from;
    while (pos < to && !overflow_) {
        const bool atPiece = next != pieces.end() && *next < to;
        qsizetype end = atPiece ? *next : to;
        // A segment parsed on its own thread decodes in smaller steps, each
        // ending before a level-0 line (which no decoding reads otherwise),
        // so that the threads together hold no more text than one would.
        const qsizetype smaller = segment && end - pos > segmentPieceSize
                                      ? GedcomParserDetail::nextRecordStart(data, end, pos + segmentPieceSize)
                                      : -1;
        if (smaller > 0)
            end = smaller;
        else if (atPiece)
            ++next;
        processBytes(data, pos, end);
        pos = end;
    }
}

bool GedcomParser::parseInSegments(const QByteArray& bytes, Encoding encoding, const std::vector<qsizetype>& pieces)
{
    using namespace GedcomParserDetail;
    const char* data = bytes.constData();
    const std::vector<qsizetype> cuts = segmentCuts(data, bytes.size(), segmentsFor(bytes.size()));
    const size_t count = cuts.size() - 1;
    if (count < 2)
        return false;

    // Global line numbers: each segment starts after the lines before it.
    std::vector<SegmentCount> counts(count);
    runParallel(count, [&](size_t k) { counts[k] = countLines(data + cuts[k], cuts[k + 1] - cuts[k]); });
    std::vector<qint64> firstLines(count + 1, 0);
    bool highBytes = false;
    for (size_t k = 0; k < count; ++k) {
        firstLines[k + 1] = firstLines[k] + counts[k].lines;
        highBytes = highBytes || counts[k].highBytes;
    }
    // ASCII decodes a piece as UTF-8 or not as a whole, and a segment's
    // edge splits a piece.
    if (encoding == Encoding::ASCII && highBytes)
        return false;

    std::vector<std::unique_ptr<GedcomParser>> parsers(count);
    for (auto& parser : parsers)
        parser = std::make_unique<GedcomParser>();
    runParallel(count, [&](size_t k) {
        GedcomParser& parser = *parsers[k];
        parser.begin(encoding, cuts[k + 1] - cuts[k]);
        parser.parseRange(data, cuts[k], cuts[k + 1], pieces, firstLines[k], true);
        parser.finish();
    });

    // What the segments cannot reproduce of a serial parse: the limits of
    // one parser, and lines counted otherwise than the text shows them.
    quint64 poolSize = 0, slotCount = 0, tagCount = 0;
    for (size_t k = 0; k < count; ++k) {
        const GedcomParser& parser = *parsers[k];
        if (parser.overflow_ || parser.lineNumber_ != firstLines[k + 1])
            return false;
        poolSize += quint64(parser.pool_.size());
        slotCount += parser.slots_.size();
        tagCount += quint64(parser.tags_.size());
    }
    constexpr quint64 half = std::numeric_limits<quint32>::max() / 2;
    if (poolSize >= half || slotCount >= half || tagCount > std::numeric_limits<quint16>::max())
        return false;
    // A cross-reference defined in two segments: the serial parse drops the
    // later record with every line under it.
    std::atomic<bool> duplicate{false};
    runParallel(count - 1, [&](size_t k) {
        const GedcomParser& parser = *parsers[k + 1];
        for (auto it = parser.xrefs_.cbegin(); it != parser.xrefs_.cend() && !duplicate.load(std::memory_order_relaxed); ++it) {
            for (size_t j = 0; j <= k; ++j) {
                if (parsers[j]->xrefs_.contains(it.key())) {
                    duplicate = true;
                    break;
                }
            }
        }
    });
    if (duplicate)
        return false;

    reset();
    encoding_ = encoding;
    qsizetype records = 0, dropped = 0;
    for (const auto& parser : parsers) {
        records += parser->records_.size();
        dropped += parser->dropped_.size();
    }
    records_.reserve(records);
    dropped_.reserve(dropped);
    for (const auto& parser : parsers) {
        records_.append(parser->records_);
        dropped_.append(std::move(parser->dropped_));
        parser->dropped_ = {};
    }
    lineNumber_ = firstLines[count];
    segments_ = std::move(parsers);
    return true;
}

void GedcomParser::processBytes(const char* data, qsizetype from, qsizetype to)
{
    using namespace GedcomParserDetail;
    auto decodeAndProcess = [&](qsizetype a, qsizetype b) {
        GedcomEncoding::decode(QByteArray::fromRawData(data + a, b - a), encoding_, decoded_);
        processText(decoded_);
    };
    if (to - from <= overlongLineBytes) {
        decodeAndProcess(from, to);
        return;
    }
    // Runs of ordinary lines are decoded together; an over-long line is
    // dropped from its first bytes and skipped.
    const qsizetype unit = isUtf16(encoding_) ? 2 : 1;
    qsizetype run = from;
    for (qsizetype pos = from; pos < to && !overflow_;) {
        const qsizetype end = firstLineEnd(data, pos, to, encoding_);
        if (end - pos <= overlongLineBytes) {
            pos = end < to ? end + unit : to;
            continue;
        }
        if (run < pos)
            decodeAndProcess(run, pos);
        dropOverlongLine(data + pos, end - pos);
        bool crAtEnd = false;
        pos = run = afterLineEnd(data, end, to, encoding_, &crAtEnd);
        pendingCR_ = crAtEnd;
    }
    if (run < to && !overflow_)
        decodeAndProcess(run, to);
}

void GedcomParser::dropOverlongLine(const char* data, qsizetype size)
{
    using namespace GedcomParserDetail;
    QString start = GedcomEncoding::decode(QByteArray::fromRawData(data, std::min(size, overlongStartBytes)), encoding_);
    if (firstText_) {
        firstText_ = false;
        if (start.startsWith(QChar(0xFEFF)))
            start.remove(0, 1);
    }
    pendingCR_ = false;
    ++lineNumber_;
    dropOverlongLine(start);
}

void GedcomParser::dropOverlongLine(QStringView start)
{
    using namespace GedcomParserDetail;
    // Only the line's start is read, the same however the line arrived.
    const QStringView head = start.first(std::min(start.size(), GedcomDroppedLine::maximumTextLength));
    qsizetype first = 0;
    while (first < head.size() && isBlank(head[first]))
        ++first;
    Parts parts;
    splitLine(head.mid(first), parts);
    drop(start, QStringLiteral("line longer than %1 characters").arg(maximumLineLength), parts.level);
}

void GedcomParser::processText(QStringView text)
{
    if (firstText_) {
        firstText_ = false;
        if (text.startsWith(QChar(0xFEFF)))
            text = text.mid(1);
    }
    const QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (pendingCR_ && n > 0 && data[0] == u'\n')
        i = 1;
    pendingCR_ = false;
    while (i < n && !overflow_) {
        const qsizetype start = i;
        bool hasControl = false;
        while (i < n) {
            const char16_t c = data[i].unicode();
            if (c < 0x20) {
                if (c == u'\n' || c == u'\r')
                    break;
                if (c != u'\t' && c != 0x1B)
                    hasControl = true;
            }
            ++i;
        }
        ++lineNumber_;
        handleLine(QStringView(data + start, i - start), hasControl);
        if (i < n) {
            if (data[i] == u'\r') {
                if (i + 1 < n && data[i + 1] == u'\n')
                    ++i;
                else if (i + 1 == n)
                    pendingCR_ = true;
            }
            ++i;
        }
    }
}

void GedcomParser::handleLine(QStringView raw, bool hasControl)
{
    using namespace GedcomParserDetail;
    if (raw.size() > maximumLineLength) {
        dropOverlongLine(raw);
        return;
    }
    qsizetype first = 0;
    while (first < raw.size() && isBlank(raw[first]))
        ++first;
    if (first == raw.size())
        return; // blank lines carry nothing
    const QStringView text = raw.mid(first);

    Parts parts;
    const char* failure = splitLine(text, parts);
    if (hasControl) // binary bytes: no tag or value read from the line is trustworthy
        failure = "control characters in the line";
    if (failure) {
        drop(raw, QString::fromLatin1(failure), parts.level);
        return;
    }
    const int level = parts.level;
    if (skipDeeperThan_ >= 0) {
        if (level > skipDeeperThan_) {
            drop(raw, QStringLiteral("under a dropped line"), -2);
            return;
        }
        skipDeeperThan_ = -1;
    }
    if (qsizetype(level) > qsizetype(stack_.size())) {
        const int from = stack_.empty() ? -1 : int(slots_[stack_.back()].level);
        drop(raw,
             from < 0 ? QStringLiteral("level %1 without a record above it").arg(level)
                      : QStringLiteral("level jumps from %1 to %2").arg(from).arg(level),
             level);
        return;
    }
    bool tagOk = true;
    const quint16 tag = internTag(parts.tag, &tagOk);
    if (!tagOk) {
        drop(raw, QStringLiteral("too many different tags"), level);
        return;
    }

    if (tag == contTag_ || tag == concTag_) {
        if (level == 0) {
            drop(raw, QStringLiteral("%1 without a parent line").arg(tags_[tag]), level);
            return;
        }
        closeTo(level);
        QString escapedValue;
        QStringView value = parts.rawValue;
        if (value.contains(u"@@")) {
            escapedValue = unescaped(value);
            value = escapedValue;
        }
        if (!extend(stack_.back(), tag == contTag_ ? QStringView(u"\n") : QStringView(), value))
            overflow_ = true;
        return;
    }

    if (level == 0 && !parts.xref.isEmpty()) {
        const QString key = parts.xref.toString();
        const auto existing = xrefs_.constFind(key);
        if (existing != xrefs_.cend()) {
            drop(raw,
                 QStringLiteral("duplicate cross-reference @%1@, first at line %2")
                     .arg(key)
                     .arg(slots_[existing.value()].line),
                 level);
            return;
        }
        xrefs_.insert(key, quint32(slots_.size()));
    }

    if (slots_.size() >= std::numeric_limits<quint32>::max() - 1) {
        overflow_ = true;
        return;
    }
    closeTo(level);
    Slot slot;
    slot.line = quint32(std::min<qint64>(lineNumber_, std::numeric_limits<quint32>::max()));
    slot.level = quint16(level);
    slot.tag = tag;
    bool ok = store(parts.value, slot.value, parts.escaped);
    ok = ok && store(parts.xref, slot.xref, false);
    ok = ok && store(parts.pointer, slot.pointer, false);
    if (!ok) {
        overflow_ = true;
        return;
    }
    const quint32 index = quint32(slots_.size());
    slots_.push_back(slot);
    stack_.push_back(index);
    if (level == 0)
        records_.append(GedcomNode(this, index));
}

void GedcomParser::drop(QStringView raw, const QString& reason, int level)
{
    GedcomDroppedLine line;
    line.lineNumber = lineNumber_;
    line.text = GedcomDroppedLine::shortened(raw);
    // Dropped lines come in runs with one reason: it is held once.
    line.reason = !dropped_.isEmpty() && dropped_.last().reason == reason ? dropped_.last().reason : reason;
    // Lines under a dropped line keep the chain of the lines above it.
    qsizetype depth = level >= 0 ? std::min<qsizetype>(level, qsizetype(stack_.size())) : qsizetype(stack_.size());
    if (level == -2 && skipDeeperThan_ >= 0)
        depth = std::min<qsizetype>(skipDeeperThan_, qsizetype(stack_.size()));
    line.superTags = chainAt(depth);
    dropped_.append(std::move(line));
    if (level >= 0 && (skipDeeperThan_ < 0 || level < skipDeeperThan_))
        skipDeeperThan_ = level;
}

GedcomTagChain GedcomParser::chainAt(qsizetype depth)
{
    if (depth <= 0)
        return {};
    if (qsizetype(chains_.size()) < depth)
        chains_.resize(size_t(depth));
    for (; chainsValid_ < depth; ++chainsValid_) {
        const QString& tag = tags_[slots_[stack_[size_t(chainsValid_)]].tag];
        chains_[size_t(chainsValid_)] =
            GedcomTagChain(tag, chainsValid_ > 0 ? chains_[size_t(chainsValid_ - 1)] : GedcomTagChain());
    }
    return chains_[size_t(depth - 1)];
}

void GedcomParser::closeTo(qsizetype depth)
{
    while (qsizetype(stack_.size()) > depth) {
        slots_[stack_.back()].end = quint32(slots_.size());
        stack_.pop_back();
    }
    chainsValid_ = std::min(chainsValid_, qsizetype(stack_.size()));
}

void GedcomParser::finish()
{
    closeTo(0);
    pendingCR_ = false;
    decoded_ = QString();
}

quint16 GedcomParser::internTag(QStringView tag, bool* ok)
{
    tagBuffer_.resize(tag.size());
    QChar* out = tagBuffer_.data();
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const char16_t c = tag[i].unicode();
        out[i] = (c >= u'a' && c <= u'z') ? QChar(c - 32) : QChar(c);
    }
    const auto found = tagIds_.constFind(tagBuffer_);
    if (found != tagIds_.cend())
        return found.value();
    if (tags_.size() > std::numeric_limits<quint16>::max()) {
        *ok = false;
        return 0;
    }
    const quint16 id = quint16(tags_.size());
    tags_.append(tagBuffer_);
    tagIds_.insert(tags_.last(), id);
    return id;
}

bool GedcomParser::store(QStringView text, TextRef& ref, bool unescape)
{
    ref = {};
    if (text.isEmpty())
        return true;
    if (quint64(pool_.size()) + quint64(text.size()) >= std::numeric_limits<quint32>::max())
        return false;
    ref.offset = quint32(pool_.size());
    if (unescape) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            pool_.append(text[i]);
            if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] == u'@')
                ++i;
        }
    } else {
        pool_.append(text);
    }
    ref.length = quint32(pool_.size() - ref.offset);
    return true;
}

bool GedcomParser::extend(quint32 index, QStringView separator, QStringView text)
{
    TextRef& ref = slots_[index].value;
    const quint64 added = quint64(separator.size()) + quint64(text.size());
    const quint64 length = quint64(ref.length) + added;
    if (length >= std::numeric_limits<quint32>::max())
        return false;
    if (ref.length == 0 || quint64(ref.offset) + ref.length == quint64(pool_.size())) {
        // The common case: continuation lines right below their line.
        if (quint64(pool_.size()) + added >= std::numeric_limits<quint32>::max())
            return false;
        if (ref.length == 0)
            ref.offset = quint32(pool_.size());
        pool_.append(separator);
        pool_.append(text);
        ref.length = quint32(length);
        return true;
    }
    // Continuation lines after the line's own subordinate lines: the value is
    // no longer at the end of the pool. It moves there with as much room
    // again to grow in, so that a value taken apart by many subordinate lines
    // is copied a logarithmic number of times, not once per line.
    const auto room = valueRoom_.constFind(index);
    if (room != valueRoom_.cend() && quint64(ref.offset) + length <= room.value()) {
        QChar* out = pool_.data() + ref.offset + ref.length;
        std::copy(separator.begin(), separator.end(), out);
        std::copy(text.begin(), text.end(), out + separator.size());
        ref.length = quint32(length);
        return true;
    }
    const quint64 capacity = std::max<quint64>(2 * length, 64);
    if (quint64(pool_.size()) + capacity >= std::numeric_limits<quint32>::max())
        return false;
    const qsizetype start = pool_.size();
    pool_.append(QStringView(pool_).mid(ref.offset, ref.length).toString());
    pool_.append(separator);
    pool_.append(text);
    pool_.resize(start + qsizetype(capacity), QChar(u' '));
    ref.offset = quint32(start);
    ref.length = quint32(length);
    valueRoom_.insert(index, quint32(start + qsizetype(capacity)));
    return true;
}

QString GedcomParser::parseLine(QStringView text, GedcomLine& line)
{
    using namespace GedcomParserDetail;
    line = GedcomLine();
    qsizetype first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    if (first == text.size())
        return QStringLiteral("blank line");
    Parts parts;
    const char* failure = splitLine(text.mid(first), parts);
    line.level = parts.level;
    if (failure)
        return QString::fromLatin1(failure);
    line.xref = parts.xref.toString();
    line.tag = parts.tag.toString().toUpper();
    line.value = parts.escaped ? unescaped(parts.value) : parts.value.toString();
    line.pointer = parts.pointer.toString();
    return {};
}

GedcomNode GedcomParser::recordForXref(QStringView xref) const
{
    if (xref.size() >= 2 && xref.front() == u'@' && xref.back() == u'@')
        xref = xref.mid(1, xref.size() - 2);
    const QString key = xref.toString();
    for (const auto& segment : segments_) {
        const GedcomNode found = segment->findXref(key);
        if (found.isValid())
            return found;
    }
    return findXref(key);
}

GedcomNode GedcomParser::findXref(const QString& key) const
{
    const auto found = xrefs_.constFind(key);
    return found == xrefs_.cend() ? GedcomNode() : GedcomNode(this, found.value());
}

GedcomNode GedcomParser::header() const
{
    for (const GedcomNode& record : records_) {
        if (record.tag() == u"HEAD")
            return record;
    }
    return {};
}

QString GedcomParser::droppedLinesText() const
{
    return GedcomDroppedLine::listText(dropped_);
}

QString GedcomDroppedLine::listText(const QList<GedcomDroppedLine>& lines)
{
    QString out;
    for (qsizetype i = 0; i < lines.size() && i < maximumListed; ++i) {
        const GedcomDroppedLine& line = lines.at(i);
        out += QStringLiteral("Line %1: %2").arg(line.lineNumber).arg(line.reason);
        const QString context = line.context();
        if (!context.isEmpty())
            out += QStringLiteral(" [%1]").arg(context);
        out += QStringLiteral(": ") + line.text + u'\n';
    }
    const QString rest = notListedText(lines.size());
    if (!rest.isEmpty())
        out += rest + u'\n';
    return out;
}

QString GedcomDroppedLine::notListedText(qsizetype total)
{
    if (total <= maximumListed)
        return {};
    return QStringLiteral("… and %1 more lines were dropped").arg(total - maximumListed);
}
