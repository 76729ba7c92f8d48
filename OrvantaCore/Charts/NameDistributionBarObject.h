#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QString>

// One bar of the name distribution chart: a name and how many persons bear
// it, drawn as a bar filling the frame in the "nameDistributionBarObject"
// style ("fillColor"; "otherFillColor" for the bar of all other names).
class NameDistributionBarObject : public BaseDiagramObject {
public:
    NameDistributionBarObject();
    static Platform::Ref<NameDistributionBarObject> barObject() { return Platform::make<NameDistributionBarObject>(); }

    static QString kind() { return QStringLiteral("nameDistributionBarObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // A bar's length stands for its count: it moves but is not resized.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override { return defaultStyle(); }
    static QVariantMap defaultStyle();

    QString name() const { return name_; }
    void setName(const QString& name);
    qint64 count() const { return count_; }
    void setCount(qint64 count);
    // The bar of all names not shown on their own.
    bool isOther() const { return isOther_; }
    void setIsOther(bool other);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    QString name_;
    qint64 count_ = 0;
    bool isOther_ = false;
};
