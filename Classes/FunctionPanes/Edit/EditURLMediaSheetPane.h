#pragma once

#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"

#include <QPointer>

class ButtonBarButton;
class EditURLMediaSheetPane_URLSubView;

// The pane of one web-address medium: the shared media sheet, whose form
// edits the title and the address, beside the web view
// (EditURLMediaSheetPane_URLSubView). Its bottom bar holds, at the centre,
// the command that opens the address with the desktop's default application,
// then the add-to-to-do button.
//
// Main thread only.
class EditURLMediaSheetPane : public BaseEditMediaSheetPane {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("EditURLMediaSheetPane");
    static inline const QString URLSubViewName = QStringLiteral("EditURLMediaSheetPane_URLSubView");

    explicit EditURLMediaSheetPane(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~EditURLMediaSheetPane() override;

    // --- class operations
    static QString displayNameWithDescription(FunctionPaneDescription* description);
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseEditMediaSheetPane
    QString viewerSubViewName() const override { return URLSubViewName; }
    QString titleSectionClassName() const override { return QStringLiteral("EditURLMediaSheetPane_TitleContentView"); }
    QString informationSectionClassName() const override { return QStringLiteral("EditURLMediaSheetPane_InformationContentView"); }

    MediaURL* mediaURL() const { return dynamic_cast<MediaURL*>(baseMedia()); }
    EditURLMediaSheetPane_URLSubView* urlSubView() const;

    void populateBottomButtonBar(ButtonBar* bar) override;

    // The open-in-browser button (null before the bar is filled).
    ButtonBarButton* safariButton() const { return safariButton_.data(); }

private:
    QPointer<ButtonBarButton> safariButton_;
};
