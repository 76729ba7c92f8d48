#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

// The information form of a web address's sheet: the title row, then the
// address row (100 points high). Both write the medium at every keystroke;
// Return in the address field has the web view load the address at once.
class EditURLMediaSheetPane_InformationContentView : public BaseEditMediaSheetPane_InformationContentView {
    Q_OBJECT
public:
    MediaURL* mediaURL() const { return dynamic_cast<MediaURL*>(baseMedia()); }
    QString titleKey() const override { return QStringLiteral("_EditURLMediaSheetPane_InformationContentView_Title"); }
    QList<Row> rows() const override;
    qint64 heightOfRow(qint64 row) const override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    // Return in the address field: the web view loads the address now.
    Q_INVOKABLE void loadAddress(QObject* sender = nullptr);
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
};
