#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QString>

// A text of the chart (its title, a caption), wrapped to its frame's width
// in the "diagramTextObject" style ("font" names family and size).
class DiagramTextObject : public BaseDiagramObject {
public:
    DiagramTextObject();
    static Platform::Ref<DiagramTextObject> textObject(const QString& text, const QRectF& frame);

    QString diagramObjectKind() const override { return QStringLiteral("diagramTextObject"); }

    QString text() const { return text_; }
    void setText(const QString& text);
    // 0 left, 1 centre, 2 right.
    int alignment() const { return alignment_; }
    void setAlignment(int alignment);

    // The height the text needs at the frame's width.
    qreal heightForWidth(qreal width) const;
    // The frame's height takes heightForWidth, keeping its bottom left.
    void sizeToFitHeight();

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorTextObjectView"); }

protected:
    // A resize rewraps the text to the new width; the frame never gets lower
    // than the wrapped text needs (the edge the handle moves gives way).
    void editApplyResizedFrame(const QRectF& frame) override;

private:
    QString text_;
    int alignment_ = 1;
};
