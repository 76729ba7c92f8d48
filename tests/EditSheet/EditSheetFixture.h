/*
 * Lets a test describe sections as data and see how a real sheet treats them. The test fills
 * sectionSpecs() and the delegate's class names, then show() rebuilds the sheet and advances the
 * clock past the rebuild delay. The sheet gets the names from the delegate, sections are created
 * from the class registry under those names, and each one looks up its answers by its own name.
 * Counters and recorded arguments on the sections, bars and delegates show afterwards what was
 * called.
 */
#pragma once

// Test-only sections, bars and delegates of the edit sheet, and a fixture
// that shows a sheet in a key window.

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/ClassesEditSheetRegistration.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace EditSheetFixtureDetail {

// What a flow section of a given registered name answers.
struct SectionSpec {
    // Share of the page's content width; 1 fills a row.
    float fraction = 1;
    qint64 height = 40;
    qint64 overlap = 0;   // pageTopOverlapIfFirstContentSubView
    // Whether the section names its text field as the view to focus. The field is built either
    // way.
    bool offersFocus = false;
};

// Returns a reference so that tests can edit entries in place. The table outlives a single test,
// and SetUp() empties it.
QHash<QString, SectionSpec>& sectionSpecs();

// A section whose fraction, height, overlap and focus view come from
// sectionSpecs() under its registered name; it counts its layouts.
class FlowSection : public BaseEditSheetContentSubView {
    Q_OBJECT
public:
    // Looked up at each call, so an edit to the table counts from the next question on. A name
    // without an entry gets the defaults: full width, 40 high, no overlap, no focus.
    SectionSpec spec() const { return sectionSpecs().value(className()); }
    float percentageOfContentViewWidth(qint64) const override { return spec().fraction; }
    qint64 requiredHeightForWidth(qint64 width) const override
    {
        // Recorded so that tests can tell which width was asked for, or that none was.
        lastAskedWidth = width;
        return spec().height;
    }
    qint64 pageTopOverlapIfFirstContentSubView() const override { return spec().overlap; }
    void buildContentViews() override
    {
        field = new Platform::TextField(this);
        // The field ends 4 + 22 = 26 points below the section's top, which the scrolling test
        // counts on.
        field->setGeometry(4, 4, 100, 22);
    }
    QWidget* firstRespondsView() const override { return spec().offersFocus ? field.data() : nullptr; }
    void layoutContentViews() override
    {
        ++layouts;
        BaseEditSheetContentSubView::layoutContentViews();
    }
    void contentSubViewWillBeRemoved() override
    {
        // Read before the base class runs, so it records what the section knew at the moment it
        // was told.
        sheetWhenRemoved = editSheetView();
        ++removals;
        BaseEditSheetContentSubView::contentSubViewWillBeRemoved();
    }

    QPointer<Platform::TextField> field;
    int layouts = 0;
    int removals = 0;
    // A marker that is only compared and must not be dereferenced. It tells a section not yet told
    // of its removal from one told with a null sheet.
    EditSheetView* sheetWhenRemoved = reinterpret_cast<EditSheetView*>(1);
    // Mutable because the height question that records it is const; -1 means not asked yet.
    mutable qint64 lastAskedWidth = -1;
};

// A titled section with a settable title, count and placeholder.
class TitledTestSection : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    QString title() const override { return titleText; }
    QString countDisplayString() const override { return count; }
    void setCount(const QString& text)
    {
        // The pair of calls must surround the assignment so that observers of the key hear of the
        // change. It is sent even when the text stays the same, which leaves the comparison to the
        // section.
        willChangeValueForKey(QStringLiteral("countDisplayString"));
        count = text;
        didChangeValueForKey(QStringLiteral("countDisplayString"));
    }
    void placeholderTextHasBeenClicked() override { ++placeholderClicks; }

    // Assigned directly by tests without any change notice, so only code that asks title() again
    // sees a new text.
    QString titleText = QStringLiteral("Sources");
    QString count;
    int placeholderClicks = 0;
};

// A bar of a fixed required height; it records the widths it was laid out for.
class FixedBar : public BaseEditSheetBorderBarView {
    Q_OBJECT
public:
    explicit FixedBar(qint64 height) : height_(height) {}
    qint64 requiredHeightForWidth(qint64 width) override
    {
        // Each question is recorded, repeated widths included, in the order asked.
        heightWidths.append(width);
        return height_;
    }
    void layoutSubviewsForWidth(qint64 width) override { layoutWidths.append(width); }
    QList<qint64> layoutWidths;
    QList<qint64> heightWidths;

private:
    qint64 height_;
};

// An object with key-value coding, as a pane's settings object.
class PreferencesObject : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT
};

// A pane that answers only the required calls.
class SheetDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // In page order: the first name becomes the first section.
    QStringList classNames;
    qint64 topBarHeight = -1;     // -1: no bar
    qint64 bottomBarHeight = -1;
    // Goes up each time the sheet asks, whatever the list holds.
    int classNamesAsked = 0;
    int topBarsMade = 0;
    // Top and bottom bars together, in the order they were made. An entry turns null once its bar
    // is deleted.
    QList<QPointer<FixedBar>> bars;

    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override
    {
        ++classNamesAsked;
        return classNames;
    }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView* sheet) override
    {
        // Counts requests, so it rises even when topBarHeight is -1 and no bar comes back.
        ++topBarsMade;
        return makeBar(sheet, topBarHeight);
    }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView* sheet) override
    {
        return makeBar(sheet, bottomBarHeight);
    }

private:
    FixedBar* makeBar(EditSheetView* sheet, qint64 height)
    {
        // Any negative height means no bar. A height of 0 still makes one.
        if (height < 0) return nullptr;
        auto* bar = BaseEditSheetBorderBarView::create<FixedBar>(sheet, height);
        bars.append(bar);
        return bar;
    }
};

// A pane that answers the optional calls as well.
class AnsweringSheetDelegate : public SheetDelegate {
    Q_OBJECT
public:
    // Keyed by the section's registered name.
    QHash<QString, float> overrides;
    QList<qint64> overrideWidths;
    // May stay empty; the delegate then answers with no placeholder view.
    std::function<Platform::View*()> makePlaceholder;
    QVariantList editRequests;
    QVariantList selectionRequests;
    QObject* preferences = nullptr;

    // Not an override of the delegate interface. Q_INVOKABLE makes it callable by name through
    // Qt's meta-object, so the name and argument types are part of the contract, as with the other
    // optional calls below.
    Q_INVOKABLE float overridePercentageWithOfContentSubViewClass(const QString& className, qint64 width)
    {
        overrideWidths.append(width);
        // -1 is the answer for an unlisted name and leaves the section's fraction alone; 0.6 would
        // replace it.
        return overrides.value(className, -1);
    }
    Q_INVOKABLE Platform::View* placeholderViewForNoRootObject()
    {
        return makePlaceholder ? makePlaceholder() : nullptr;
    }
    Q_INVOKABLE void editSheetViewRequestsEditForObject(EditSheetView* sheet, QVariant object)
    {
        EXPECT_NE(sheet, nullptr);
        editRequests.append(object);
    }
    Q_INVOKABLE void editSheetViewRequestsSelectionOfObjct(QObject* sheet, QVariant object)
    {
        EXPECT_NE(sheet, nullptr);
        selectionRequests.append(object);
    }
    Q_INVOKABLE QObject* objectForSavingPreferences() { return preferences; }
};

// A plain model object standing for a root object.
inline QVariant newRootObject()
{
    // Each call makes a new object, so two calls of show(newRootObject()) get different root
    // objects.
    return Platform::toVariant(Platform::make<Platform::Object>());
}

inline Platform::Object* objectOf(const QVariant& value)
{
    return Platform::objectFromVariant(value);
}

// Registers a factory for T under the name. The superclass is passed as text and not derived from
// T's C++ base, so it has to be given for titled sections.
template <class T>
void registerSection(const QString& name, const QString& superclass = QStringLiteral("BaseEditSheetContentSubView"))
{
    Platform::ClassRegistry::shared().registerClass<BaseEditSheetContentSubViewClassOf<T>>(name, superclass);
}

// A key window whose content is a sheet with a delegate.
class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerClassesFoundationClasses();
        registerClassesEditSheetClasses();
        // The table is static, so specs of the test before would otherwise still apply.
        sectionSpecs().clear();
        for (const char* name : {"FlowA", "FlowB", "FlowC", "FlowD", "FlowE"})
            registerSection<FlowSection>(QString::fromLatin1(name));
        registerSection<TitledTestSection>(QStringLiteral("TitledTestSection"),
                                           QStringLiteral("BaseEditSheetTitledContentSubView"));
        window = std::make_unique<Platform::Window>(QSizeF(656, 500));
        // Handed to the window on the next line; the fixture keeps a plain pointer and does not
        // delete it.
        sheet = new EditSheetView(QRectF(0, 0, 656, 500));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        delegate = std::make_unique<AnsweringSheetDelegate>();
        // The sheet is given a bare pointer, while the fixture keeps ownership of the delegate.
        sheet->setEditSheetViewDelegate(delegate.get());
    }

    void TearDown() override
    {
        // The window goes first, so the delegate is still alive while the sheet in it is taken
        // down.
        window.reset();
        delegate.reset();
    }

    static void setAnimations(bool on)
    {
        Platform::UserDefaults::standardUserDefaults()->setBool(on, QStringLiteral("EditSheetView_AnimationsEnabled"));
    }

    // Rebuilds and lets the deferred rebuild run.
    void show(const QVariant& object)
    {
        sheet->rebuildWithRootObject(object);
        // A rebuild is deferred by rebuildDelay. Without advancing the clock, page() would not yet
        // be the new page.
        Testing::advance(EditSheetView::rebuildDelay);
    }

    // A rebuild replaces the page, so do not keep this pointer across show().
    EditSheetViewContentView* page() const { return sheet->currentContentView(); }
    template <class T = FlowSection>
    T* section(int index) const
    {
        // Gives null for an index out of range or a section of another type. The page itself must
        // exist, so call show() first.
        return dynamic_cast<T*>(page()->contentSubViews().value(index));
    }

    std::unique_ptr<AnsweringSheetDelegate> delegate;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;   // the window's content
};

} // namespace EditSheetFixtureDetail
