#pragma once

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

class QPdfDocument;

namespace Platform {

// A PDF file opened for showing: its pages, their sizes in points and their
// pictures. Loading is synchronous; a missing, unreadable, damaged or
// password-protected file leaves the document empty (no pages) with an error
// text, and every page call answers an empty value.
class PdfDocument : public QObject {
    Q_OBJECT
public:
    explicit PdfDocument(QObject* parent = nullptr);
    ~PdfDocument() override;

    // Replaces what was loaded. False (and errorString()) when the file
    // cannot be shown.
    bool load(const QString& path);
    bool isLoaded() const { return loaded_; }
    QString path() const { return path_; }
    QString errorString() const { return error_; }

    int pageCount() const;
    // In points (1/72 inch); empty outside 0…pageCount()-1.
    QSizeF pageSize(int index) const;
    // The page drawn into an image of the given pixel size on white; null
    // outside the page range or for an empty size.
    QImage renderPage(int index, const QSize& pixels) const;

    // For the page view.
    QPdfDocument* qtDocument() const { return document_; }

signals:
    void documentChanged();

private:
    QPdfDocument* document_ = nullptr; // child
    QString path_;
    QString error_;
    bool loaded_ = false;
};

} // namespace Platform
