#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QClipboard;
class QMimeData;
class QObject;

namespace Platform {

// Typed data to hand between programs (the general pasteboard, over the
// system clipboard) or within this one (named pasteboards such as "drag").
//
// Writing follows the usual protocol: clearContents() takes ownership, then
// any number of set...() calls add representations of one item; they reach
// the clipboard together as one QMimeData. Writes fail once another program
// has changed the clipboard since the last clearContents().
//
// Types map to MIME types: the constants below to their standard ones, a type
// that already is a MIME type (it contains '/') to itself, and any other type
// T to "application/x-orvanta-" + T with characters outside [A-Za-z0-9.+_-]
// replaced by '_'. Main thread only.
//
// Some types are answered from what the data carries rather than stored as
// such (for drops from other programs, which offer MIME types):
// - FilenamesPboardType: a property list (array of strings) of the absolute
//   paths of the local files in the URI list; remote URLs are no file names
//   and are left out, and without a local file the type is absent. Written
//   with setPropertyList (an array of absolute paths), it is stored as the
//   URI list.
// - TIFFType and TIFFPboardType: TIFF data made from any image carried:
//   image/tiff as it is, image/png, image/jpeg, other image/... types and
//   application/x-qt-image converted. Bytes that decode to no image count as
//   no image.
// - FilesPromisePboardType: always absent. Promised files have no counterpart
//   on this platform; a program that offers files offers them as file URLs.
// - URLType: present only when the URI list holds at least one valid URL.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();
    // An in-process pasteboard, made on first use; GeneralName answers the
    // general pasteboard.
    static Pasteboard& pasteboardWithName(const QString& name);

    static const QString GeneralName;  // "general"
    static const QString StringType;   // "public.utf8-plain-text"  <-> text/plain
    static const QString URLType;      // "public.url"              <-> text/uri-list
    static const QString FileURLType;  // "public.file-url"         <-> text/uri-list
    static const QString PNGType;      // "public.png"              <-> image/png
    static const QString PDFType;      // "com.adobe.pdf"           <-> application/pdf
    static const QString TIFFType;     // "public.tiff"             <-> image/tiff
    static const QString TIFFPboardType;         // "NSTIFFPboardType"         <-> image/tiff
    static const QString FilenamesPboardType;    // "NSFilenamesPboardType"    <-> text/uri-list
    static const QString FilesPromisePboardType; // "NSFilesPromisePboardType" (never present)
    // The in-process pasteboard that drags are built on: "drag".
    static const QString DragName;

    // The MIME type a pasteboard type is stored under; a null string for a
    // type that has none (FilesPromisePboardType).
    static QString mimeTypeForType(const QString& type);

    // A read-only pasteboard presenting data (a drop's, or any QMimeData)
    // through the types above. It does not own data; once data is destroyed
    // every type reads as absent. Writes and clearContents() are refused.
    static std::unique_ptr<Pasteboard> pasteboardWithMimeData(const QMimeData* data,
                                                              const QString& name = QStringLiteral("drag"));

    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;
    ~Pasteboard();

    const QString& name() const { return name_; }

    // Empties the pasteboard and takes ownership; returns the new change count.
    qint64 clearContents();
    // Increments at every clearContents() and whenever another program
    // changes the clipboard.
    qint64 changeCount() const;

    bool setData(const QByteArray& data, const QString& type);
    // Strings are stored as UTF-8. For the URL types the string holds one URL
    // per line and is stored as a URI list.
    bool setString(const QString& string, const QString& type);
    // Property-list values (maps, lists, strings, numbers, booleans, data,
    // dates), stored as a PropertyList document. Anything else is refused as
    // a whole.
    bool setPropertyList(const QVariant& plist, const QString& type);

    QByteArray dataForType(const QString& type) const;
    // A null string when the type is absent.
    QString stringForType(const QString& type) const;
    // An invalid QVariant when the type is absent or does not hold a property list.
    QVariant propertyListForType(const QString& type) const;

    // The types present, in the order they were written.
    QStringList types() const;
    // The first of types that is present, or a null string.
    QString availableTypeFromArray(const QStringList& types) const;

    // A new QMimeData (the caller owns it) holding every representation
    // present, under its MIME type: what a drag of these items carries.
    QMimeData* copyMimeData() const;
    bool isReadOnly() const { return presenting_; }

private:
    Pasteboard(QString name, bool usesClipboard);

    // What the reading calls look at: a QMimeData (the clipboard's or the
    // presented one) or the in-process items.
    struct Source {
        const QMimeData* mime = nullptr;
        const Pasteboard* items = nullptr;
        QStringList formats() const;
        bool has(const QString& mimeType) const;
        QByteArray data(const QString& mimeType) const;
    };
    Source source() const;
    // TIFF made from the first image the source carries (cached per contents).
    QByteArray tiffData(const Source& source) const;

    QClipboard* clipboard() const;
    const QMimeData* currentMimeData() const;
    bool canWrite(const QString& what) const;
    bool store(const QString& mimeType, const QByteArray& data);
    void clipboardChanged();

    QString name_;
    bool usesClipboard_ = false;
    qint64 changeCount_ = 0;
    qint64 ownedChangeCount_ = -1; // change count at our last clearContents
    QStringList order_;            // MIME types in the order written
    QMap<QString, QByteArray> items_;
    mutable QPointer<QClipboard> connectedClipboard_;
    QPointer<QMimeData> lastSet_;  // what we last handed to the clipboard (it owns it)
    bool settingClipboard_ = false;
    std::unique_ptr<QObject> connectionContext_;
    bool presenting_ = false;
    QPointer<const QMimeData> presented_;
    quint64 generation_ = 0;       // bumped whenever the contents may change
    mutable struct {
        const void* source = nullptr;
        quint64 generation = 0;
        bool valid = false;
        QByteArray tiff;
    } tiffCache_;
};

} // namespace Platform
