#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "OrvantaCore/Model/Place.h"

#include <QString>

class LightBorderedAutoCompletitionComboBox;

// The name form of a place's sheet, half the sheet's width, four rows of a
// label and an editor bound to the place (the page's root object):
//   place (text field), county, state, country (combo boxes completing from
//   the values the tree's places already have for that part).
// Every editor writes into the place at each keystroke, so the title and the
// place lists follow the typing.
//
// Column shares of the form's width W: the labels are as wide as the widest
// label (÷ W), the editors take the rest. Main thread only.
class EditPlaceSheetPane_NameContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditPlaceSheetPane");

    EditPlaceSheetPane_NameContentView();
    ~EditPlaceSheetPane_NameContentView() override;

    // Keeps the page's root object as the place before the base builds the form.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Place* place() const { return place_.get(); }
    // The place's key the editor of a row edits; empty outside the four rows.
    static QString keyOfRow(qint64 row);
    // The editor of a row (column 1); null before the form is built.
    QWidget* editorAtRow(qint64 row) const;
    // The combo box of rows 1 to 3; null for others.
    LightBorderedAutoCompletitionComboBox* comboBoxAtRow(qint64 row) const;

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- Control matrix ------------------------------------------------------------
    qint64 numberOfControlRows() const override { return 4; }
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;

private:
    Platform::Ref<Place> place_;
};
