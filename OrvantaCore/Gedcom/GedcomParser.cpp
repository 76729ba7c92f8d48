#include "OrvantaCore/Gedcom/GedcomParser.h"

#include <QIODevice>

#include <sys/mman.h>

#include <algorithm>
#include <limits>

namespace GedcomParserDetail {

constexpr int maximumLevel = 99;
constexpr qint64 chunkSize = 4 * 1024 * 1024;
constexpr qint64 detectSize = 1024 * 1024;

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
    parts.escaped = value.contains(u"@@");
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
    if (superTags.isEmpty())
        return {};
    if (superTags.size() == 1)
        return superTags.first();
    return superTags.first() + QStringLiteral(" (") + superTags.mid(1).join(QStringLiteral(", ")) + u')';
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
    pool_.clear();
    tags_.clear();
    tagIds_.clear();
    records_.clear();
    xrefs_.clear();
    valueRoom_.clear();
    dropped_.clear();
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
    using namespace GedcomParserDetail;
    begin(GedcomEncoding::detect(bytes), bytes.size());
    // Decode a few megabytes at a time, cut at line ends: the decoded text
    // of a whole large file would double the memory touched.
    qsizetype pos = 0;
    while (pos < bytes.size() && !overflow_) {
        qsizetype window = chunkSize;
        qsizetype end = 0;
        for (;;) {
            if (bytes.size() - pos <= window) {
                end = bytes.size();
                break;
            }
            const QByteArray slice = QByteArray::fromRawData(bytes.constData() + pos, window);
            const qsizetype cut = cutAfterLastLineEnd(slice, encoding_);
            if (cut > 0) {
                end = pos + cut;
                break;
            }
            window *= 2; // an over-long line
        }
        processText(GedcomEncoding::decode(QByteArray::fromRawData(bytes.constData() + pos, end - pos), encoding_));
        pos = end;
    }
    finish();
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
    begin(GedcomEncoding::detect(buffer), total > 0 ? qsizetype(total) : 0);
    qint64 done = buffer.size();
    bool atEnd = false;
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
        if (atEnd) {
            processText(GedcomEncoding::decode(buffer, encoding_));
            break;
        }
        // Decode only whole lines, so that no character is cut in two; an
        // over-long line waits for more bytes.
        const qsizetype cut = cutAfterLastLineEnd(buffer, encoding_);
        if (cut == 0)
            continue;
        processText(GedcomEncoding::decode(buffer.first(cut), encoding_));
        buffer.remove(0, cut);
    }
    finish();
    if (overflow_)
        error_ = QStringLiteral("The file is too large to import.");
    return !overflow_;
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
    line.text = raw.toString();
    line.reason = reason;
    // Lines under a dropped line keep the chain of the lines above it.
    qsizetype depth = level >= 0 ? std::min<qsizetype>(level, qsizetype(stack_.size())) : qsizetype(stack_.size());
    if (level == -2 && skipDeeperThan_ >= 0)
        depth = std::min<qsizetype>(skipDeeperThan_, qsizetype(stack_.size()));
    for (qsizetype i = depth - 1; i >= 0; --i)
        line.superTags.append(tags_[slots_[stack_[size_t(i)]].tag]);
    dropped_.append(line);
    if (level >= 0 && (skipDeeperThan_ < 0 || level < skipDeeperThan_))
        skipDeeperThan_ = level;
}

void GedcomParser::closeTo(qsizetype depth)
{
    while (qsizetype(stack_.size()) > depth) {
        slots_[stack_.back()].end = quint32(slots_.size());
        stack_.pop_back();
    }
}

void GedcomParser::finish()
{
    closeTo(0);
    pendingCR_ = false;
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
    const auto found = xrefs_.constFind(xref.toString());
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
    QString out;
    for (const GedcomDroppedLine& line : dropped_) {
        out += QStringLiteral("Line %1: %2").arg(line.lineNumber).arg(line.reason);
        const QString context = line.context();
        if (!context.isEmpty())
            out += QStringLiteral(" [%1]").arg(context);
        out += QStringLiteral(": ") + line.text + u'\n';
    }
    return out;
}
