#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"
#include "OrvantaCore/Model/Media.h"

#include <QList>
#include <QString>

class LightBorderedTextField;

// The large title of a medium's sheet: the medium's title, or the kind's
// unnamed text while the title is empty, with the bookmark header for the
// medium (no subtitle, no media header). It redraws whenever the title
// changes. The medium is the page's root object when the section is made and
// stays the same for the section's life. A kind subclasses it to name its
// unnamed text. Main thread only.
class BaseEditMediaSheetPane_TitleContentView : public BaseLargeTitleContentSubView {
    Q_OBJECT
public:
    BaseEditMediaSheetPane_TitleContentView();
    ~BaseEditMediaSheetPane_TitleContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseMedia* baseMedia() const { return baseMedia_.get(); }
    // The key of the kind's text for an untitled medium.
    virtual QString unnamedTextKey() const = 0;

    QString title() const override;
    BaseObjectRef objectToBookmark() const override;
    // Title changes seen, so that one can see the title follows the medium.
    int observedChanges() const { return observedChanges_; }

private:
    BaseMediaRef baseMedia_;
    int observedChanges_ = 0;
};

// The information form of a medium's sheet: rows of a label and a text field
// bound to a key of the medium, written at every keystroke. Every kind has
// the title row; a kind may add rows. The label column is as wide as its
// widest label, the fields take the rest. Main thread only.
class BaseEditMediaSheetPane_InformationContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    struct Row {
        QString labelKey;
        QString mediaKey;
    };

    BaseEditMediaSheetPane_InformationContentView();
    ~BaseEditMediaSheetPane_InformationContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    BaseMedia* baseMedia() const { return baseMedia_.get(); }
    // The key of the form's title.
    virtual QString titleKey() const = 0;
    // The form's rows; the title row alone here.
    virtual QList<Row> rows() const;

    QString title() const override;
    qint64 numberOfControlRows() const override { return rows().size(); }
    qint64 numberOfControlColumns() const override { return 2; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;

    // The row's text field, for the pane and tests; null before the form is built.
    LightBorderedTextField* textFieldAtRow(qint64 row) const;

private:
    BaseMediaRef baseMedia_;
};
