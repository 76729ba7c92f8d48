#pragma once

#include "Classes/EditSheet/BaseEditSheetControlMatrixContentSubView.h"
#include "OrvantaCore/Model/Source.h"

#include <QPointer>
#include <QString>

class LightBorderedDateCheckTextField;
class LightBorderedPopUpButton;
class LightBorderedTextField;

namespace Platform {
class Menu;
}

// The information form of a source's sheet, five rows of five columns, bound
// straight to the source (the page's root object):
//   row 0: title ("title")                 | place ("place")
//   row 1: author ("author")               | agency ("agency")
//   row 2: publication ("publication")     | reference number ("referenceNumber")
//   row 3: abbreviation ("abbreviation")   | reference type ("referenceType")
//   row 4: date (date field, "date",       | repository pop-up
//          written at every keystroke)     |
// Columns 0 and 3 hold the labels, 1 and 4 the editors; column 2 is an empty
// gap. The text fields write the source when their editing ends.
//
// The repository pop-up lists "none", the tree's repositories by name and an
// item that opens the repositories sheet; it shows the source's repository
// and choosing an item sets it (none clears it). The list is rebuilt
// whenever "SourceRepositoriesChanged" is posted, by whatever sender.
//
// Column shares of the form's width W: the label columns are as wide as
// their widest label (÷ W); column 1 takes 0.45 less its labels, the gap
// 0.05, column 4 0.5 less its labels. Main thread only.
class EditSourceSheetPane_InformationContentView : public BaseEditSheetControlMatrixContentSubView {
    Q_OBJECT
public:
    static inline const QString SourceRepositoriesChangedNotification = QStringLiteral("SourceRepositoriesChanged");
    static inline const QString RepositoriesSheetClassName = QStringLiteral("EditSourceRepositoriesSheet");

    EditSourceSheetPane_InformationContentView();
    ~EditSourceSheetPane_InformationContentView() override;

    // Keeps the page's root object as the source before the base builds the
    // form, and starts listening for changed repositories.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Source* source() const { return source_.get(); }
    // The source's key a text or date cell edits; empty for labels, the gap
    // and the repository pop-up (which has an action, no binding).
    static QString keyOfCell(qint64 row, qint64 column);

    QString title() const override;

    qint64 numberOfControlRows() const override { return 5; }
    qint64 numberOfControlColumns() const override { return 5; }
    QWidget* controlForRow(qint64 row, qint64 column) override;
    void bindControl(QWidget* control, qint64 row, qint64 column) override;
    void unbindControl(QWidget* control, qint64 row, qint64 column) override;
    QRectF controlFrameOfControl(QWidget* control, const QRectF& bounds, qint64 row, qint64 column) override;
    float percentageWidthOfColumn(qint64 column, qint64 width) override;

    // The editors, for the pane and tests; null before the form is built.
    LightBorderedTextField* textFieldAtRow(qint64 row, qint64 column) const;
    LightBorderedDateCheckTextField* dateField() const;
    LightBorderedPopUpButton* sourceRepositoriesButton() const { return sourceRepositoriesButton_.data(); }

    // Refills the pop-up's menu and selects the source's repository (none
    // when it has none).
    void updateSourceRepositoryButton();
    // The pop-up's action: the chosen item's repository becomes the source's.
    Q_INVOKABLE void sourceRepositoryDidChange(QObject* sender = nullptr);
    // The pop-up's last item: shows the source's repository again and opens
    // the repositories sheet (a class "EditSourceRepositoriesSheet") on the
    // section's window.
    Q_INVOKABLE void editSourceRepositories(QObject* sender = nullptr);

private:
    SourceRef source_;
    QPointer<LightBorderedPopUpButton> sourceRepositoriesButton_;
    // The menu the pop-up shows; owned here, so that a menu whose item is
    // running its action (the edit item) outlives the rebuild it asks for.
    QPointer<Platform::Menu> repositoriesMenu_;
    quint64 notificationToken_ = 0;
};
