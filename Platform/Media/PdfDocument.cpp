#include "Platform/Media/PdfDocument.h"

#include "Platform/Base/Log.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>

namespace Platform {

namespace PdfDocumentDetail {

QString errorText(QPdfDocument::Error error, const QString& name)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QObject::tr("The file “%1” cannot be found.").arg(name);
    case QPdfDocument::Error::InvalidFileFormat:
        return QObject::tr("The file “%1” is not a PDF document or is damaged.").arg(name);
    case QPdfDocument::Error::IncorrectPassword:
        return QObject::tr("The document “%1” is protected by a password.").arg(name);
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QObject::tr("The document “%1” is protected in a way that is not supported.").arg(name);
    default:
        return QObject::tr("The document “%1” cannot be opened.").arg(name);
    }
}

} // namespace PdfDocumentDetail

PdfDocument::PdfDocument(QObject* parent)
    : QObject(parent)
    , document_(new QPdfDocument(this))
{
}

PdfDocument::~PdfDocument() = default;

bool PdfDocument::load(const QString& path)
{
    document_->close();
    path_ = path;
    error_.clear();
    loaded_ = false;
    const QFileInfo info(path);
    QPdfDocument::Error error = QPdfDocument::Error::FileNotFound;
    if (info.isFile()) error = document_->load(info.absoluteFilePath());
    if (error == QPdfDocument::Error::None && document_->pageCount() > 0) {
        loaded_ = true;
    } else {
        if (error == QPdfDocument::Error::None) error = QPdfDocument::Error::InvalidFileFormat;
        document_->close();
        error_ = PdfDocumentDetail::errorText(error, info.fileName());
        log(QStringLiteral("PdfDocument: %1").arg(error_));
    }
    emit documentChanged();
    return loaded_;
}

int PdfDocument::pageCount() const
{
    return loaded_ ? document_->pageCount() : 0;
}

QSizeF PdfDocument::pageSize(int index) const
{
    if (index < 0 || index >= pageCount()) return QSizeF();
    return document_->pagePointSize(index);
}

QImage PdfDocument::renderPage(int index, const QSize& pixels) const
{
    if (index < 0 || index >= pageCount() || pixels.isEmpty()) return QImage();
    const QImage page = document_->render(index, pixels);
    if (page.isNull()) return page;
    // Pages come with a transparent ground; paper is white.
    QImage result(page.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, page);
    return result;
}

} // namespace Platform

#include "moc_PdfDocument.cpp"
