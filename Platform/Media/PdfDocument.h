#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QBuffer;
class QPdfDocument;
class QPrinter;
class QWidget;

namespace Platform {

class Error;
class PrintInfo;

inline const QString PdfDocumentErrorDomain = QStringLiteral("PdfDocumentErrorDomain");
// Codes of PdfDocumentErrorDomain.
constexpr qint64 PdfDocumentNoPagesError = 1;  // nothing loaded to print
constexpr qint64 PdfDocumentPrintingError = 2; // the printer refused to start, a page or to finish

// A PDF document opened for showing or printing: its pages, their sizes in
// points and their pictures. Loading, from a file or from data, is
// synchronous; a missing, unreadable, damaged or password-protected document
// leaves it empty (no pages) with an error text, and every page call answers
// an empty value.
class PdfDocument : public QObject {
    Q_OBJECT
public:
    explicit PdfDocument(QObject* parent = nullptr);
    // A document of PDF data (isLoaded() false and errorString() when the
    // data is no document).
    explicit PdfDocument(const QByteArray& data, QObject* parent = nullptr);
    ~PdfDocument() override;

    // Replace what was loaded. False (and errorString()) when the file or
    // data cannot be shown.
    bool load(const QString& path);
    bool loadData(const QByteArray& data);
    bool isLoaded() const { return loaded_; }
    // The file loaded; empty for data.
    QString path() const { return path_; }
    QString errorString() const { return error_; }

    int pageCount() const;
    // In points (1/72 inch); empty outside 0…pageCount()-1.
    QSizeF pageSize(int index) const;
    // The page drawn into an image of the given pixel size on white; null
    // outside the page range or for an empty size.
    QImage renderPage(int index, const QSize& pixels) const;

    // ---- Printing ----
    // Each page is a picture at this resolution (or the printer's, if
    // lower), as the pages can be drawn only as images.
    static constexpr int printResolution = 300;

    // Where a page lands on the sheet of a page setup: inside the margins,
    // turned a quarter counter-clockwise (its top to the sheet's left) when
    // autoRotate is on and the page is wide on a high sheet or the other way
    // round, scaled to fit and centred. rect is in the sheet's Qt space
    // (points, y down) and holds the page as turned.
    struct Placement {
        QRectF rect;
        qreal scale = 1;
        bool rotated = false;
    };
    static Placement placementOnSheet(const QSizeF& pageSize, const PrintInfo& printInfo, bool autoRotate);

    // Prints every page (or the printer's page range) on a printer set up
    // by printInfo.configurePrinter (paper, orientation, margins, printer,
    // PDF output when the job is saved), one page per sheet as
    // placementOnSheet() says.
    bool print(QPrinter& printer, const PrintInfo& printInfo, bool autoRotate, Error* error = nullptr) const;
    // Prints with the standard print panel (modal over parent) for
    // printInfo's setup; a job saved to a file (PrintInfo::savesJobToFile)
    // is printed at once, with no panel. Cancel answers false with
    // userCancelledError(). Under an installed ScriptedAnswerer the panel is
    // not shown and answers Cancel.
    bool printWithInfo(const PrintInfo& printInfo, bool autoRotate, QWidget* parent = nullptr,
                       Error* error = nullptr) const;

    // For the page view.
    QPdfDocument* qtDocument() const { return document_; }

signals:
    void documentChanged();

private:
    void unload();
    void finishLoading(int qtError, const QString& name);
    bool fail(Error* error, qint64 code, const QString& description) const;

    QPdfDocument* document_ = nullptr; // child
    QBuffer* data_ = nullptr;          // child, while data is loaded
    QString path_;
    QString error_;
    bool loaded_ = false;
};

} // namespace Platform
