/*
 * Checks how a NibLoadingView gets its content from a nib, both when made by
 * NibLoadingView::create and when placed inside another nib and woken by awakeFromNib. ContentNib
 * registers a nib for as long as it lives and counts its instantiations, while RecordingNibView
 * writes down the hooks in the order they are called. The tests compare frames, parents, hook
 * order and log lines, and then follow the content through removal and destruction. Registrations
 * and the nib cache are global, so whatever a test registers has to be unregistered again.
 */
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>

using namespace Platform;

namespace NibLoadingViewTestDetail {

// A view whose nib is named at construction and which records its hooks.
class RecordingNibView : public NibLoadingView {
    Q_OBJECT
public:
    // name_ is set only after the base constructor has run, so nibName() can answer properly only
    // once construction is finished; loading has to come later.
    explicit RecordingNibView(QString name = QString(), QWidget* parent = nullptr)
        : NibLoadingView(QRectF(), parent), name_(std::move(name))
    {
    }
    QString nibName() const override { return name_; }
    void nibDidLoad() override { calls << QStringLiteral("nibDidLoad"); }
    void contentViewDidAddToSuperView() override
    {
        // Records "didAdd 1" if the content view is already inside this view when the hook runs,
        // and "didAdd 0" if it is missing or elsewhere.
        calls << QStringLiteral("didAdd %1").arg(contentView() && contentView()->superview() == this);
    }
    void contentViewWillBeRemovedFromSuperView() override { calls << QStringLiteral("willRemove"); }

    QStringList calls;

private:
    QString name_;
};

// Registers a nib whose content view (the only top-level object) has the
// given size, and counts how often it was made.
struct ContentNib {
    // The registered block captures this, so the object must stay in place while the nib is
    // registered; the destructor removes the registration. With connect false the content is still
    // made, but the owner's contentView outlet stays unset.
    ContentNib(const QString& name, const QSizeF& size, bool connect = true)
        : name(name)
    {
        // Without this, a nib cached earlier under the same name would be served instead of the
        // new one.
        NibCache::removeAllNibs();
        Nib::registerNib(name, [this, size, connect](NibContext& nib) {
            ++made;
            // The origin (7, 9) is deliberately not zero, so a content view left where the nib put
            // it would fail the frame checks.
            View* content = nib.make<View>(QRectF(QPointF(7, 9), size));
            content->setObjectName(QStringLiteral("content"));
            content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
            nib.addTopLevelObject(content);
            if (connect) nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
    }
    ~ContentNib()
    {
        Nib::unregisterNib(name);
        NibCache::removeAllNibs();
    }
    QString name;
    // Goes up on every instantiation, not on every registration, so two views sharing one cached
    // nib make it 2.
    int made = 0;
};

} // namespace NibLoadingViewTestDetail

using namespace NibLoadingViewTestDetail;

TEST(NibLoadingView, FlippedNSViewIsFlipped)
{
    FlippedNSView view(QRectF(0, 0, 10, 10));
    EXPECT_TRUE(view.isFlipped());
}

TEST(NibLoadingView, SizesContentOrItselfByTheFlag)
{
    ContentNib nib(QStringLiteral("NibLoadingViewTestContent"), QSizeF(120, 40));
    View superview(QRectF(0, 0, 300, 200));

    // The arguments after the flag go on to the view's constructor, here the nib name.
    auto* filling = NibLoadingView::create<RecordingNibView>(&superview, true, nib.name);
    EXPECT_EQ(filling->superview(), &superview);
    EXPECT_EQ(filling->frame(), QRectF(0, 0, 300, 200));
    ASSERT_NE(filling->contentView(), nullptr);
    EXPECT_EQ(filling->contentView()->frame(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(filling->contentView()->superview(), filling);
    EXPECT_EQ(filling->autoresizingMask(), quint64(18));
    // The content is added to the view first and nibDidLoad follows, so an override of nibDidLoad
    // can count on finding the content in place.
    EXPECT_EQ(filling->calls, (QStringList{QStringLiteral("didAdd 1"), QStringLiteral("nibDidLoad")}));
    EXPECT_EQ(filling->topLevelObjectsFromNib().size(), 1);

    // The flag NO: the view takes the content's size at its own origin.
    auto* fitting = NibLoadingView::create<RecordingNibView>(&superview, false, nib.name);
    EXPECT_EQ(fitting->frame(), QRectF(0, 0, 120, 40));
    EXPECT_EQ(fitting->contentView()->frame().size(), QSizeF(120, 40));
    EXPECT_NE(fitting->contentView(), filling->contentView()); // each view has its own copy
    // One for each view: the cached nib is shared, its objects are not.
    EXPECT_EQ(nib.made, 2);

    // The view (and a content view sizable in its nib) follow the superview.
    superview.setFrameSize(QSizeF(400, 250));
    EXPECT_EQ(filling->frame(), QRectF(0, 0, 400, 250));
    EXPECT_EQ(filling->contentView()->frame(), QRectF(0, 0, 400, 250));
}

TEST(NibLoadingView, FailedNibLeavesAnEmptyViewOutsideTheSuperview)
{
    // A missing name and an unknown name must end alike, differing only in the name that is
    // logged; a null name is written as (null).
    struct Case {
        QString name;
        QString logLine;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("Nib named '(null)' failed loading from Class NibLoadingViewTestDetail::RecordingNibView")},
        {QStringLiteral("NibLoadingViewTestMissing"),
         QStringLiteral("Nib named 'NibLoadingViewTestMissing' failed loading from Class "
                        "NibLoadingViewTestDetail::RecordingNibView")},
    };
    for (const Case& c : cases) {
        // The log is compared as a whole below, so lines from the previous case must not remain.
        Testing::clearCapturedLog();
        View superview(QRectF(0, 0, 300, 200));
        // A failed view is not put into the superview and so has no parent to delete it; the
        // unique_ptr does that here.
        std::unique_ptr<RecordingNibView> view(NibLoadingView::create<RecordingNibView>(&superview, true, c.name));
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_TRUE(superview.subviews().isEmpty());
        EXPECT_FALSE(view->nibHasBeenLoaded());
        EXPECT_EQ(view->contentView(), nullptr);
        EXPECT_TRUE(view->calls.isEmpty());
        EXPECT_EQ(Testing::capturedLog(), QStringList{c.logLine});
    }
}

TEST(NibLoadingView, PlacedInAnotherNibLoadsItsOwnNibOnce)
{
    ContentNib inner(QStringLiteral("NibLoadingViewTestInner"), QSizeF(50, 20));
    Nib::registerNib(QStringLiteral("NibLoadingViewTestOuter"), [&](NibContext& nib) {
        View* box = nib.make<View>(QRectF(0, 0, 200, 100));
        // Built with new rather than nib.make, so it is passed to nib.add afterwards. Its own nib
        // is not named anywhere else in the outer one.
        auto* custom = new RecordingNibView(inner.name, box);
        custom->setFrame(QRectF(10, 10, 80, 30));
        box->addSubview(custom);
        custom->setObjectName(QStringLiteral("custom"));
        nib.add(custom);
        nib.addTopLevelObject(box);
    });
    QList<QObjectPointer> objects;
    ASSERT_TRUE(Nib(QStringLiteral("NibLoadingViewTestOuter")).instantiateWithOwner(nullptr, &objects));
    ASSERT_EQ(objects.size(), 1);
    auto* custom = objects.first()->findChild<RecordingNibView*>(QStringLiteral("custom"));
    ASSERT_NE(custom, nullptr);
    // Instantiating the outer nib was enough to load the inner one; the test has not called
    // awakeFromNib yet.
    EXPECT_EQ(inner.made, 1);
    EXPECT_TRUE(custom->adjustSizeToSuperview());
    ASSERT_NE(custom->contentView(), nullptr);
    // The content takes the 80 by 30 of the view that holds it, not the 50 by 20 from its own nib,
    // because adjustSizeToSuperview is true.
    EXPECT_EQ(custom->contentView()->frame(), QRectF(0, 0, 80, 30));
    EXPECT_EQ(custom->subviews(), QList<View*>{custom->contentView()});
    EXPECT_EQ(custom->calls, (QStringList{QStringLiteral("didAdd 1"), QStringLiteral("nibDidLoad")}));

    // A later awakeFromNib changes nothing.
    custom->awakeFromNib();
    EXPECT_EQ(inner.made, 1);
    EXPECT_EQ(custom->calls.size(), 2);
    EXPECT_TRUE(Testing::capturedLog().isEmpty()) << qPrintable(Testing::capturedLog().join('\n'));
    // The registered block refers to the local inner, so it has to go before the test returns.
    Nib::unregisterNib(QStringLiteral("NibLoadingViewTestOuter"));
}

TEST(NibLoadingView, PlacedInAnotherNibWithoutContentLogs)
{
    // An unregistered nib logs twice, once for the failed load and once for the missing subview. A
    // nib that loads but leaves the outlet unset logs only the second line.
    struct Case {
        QString innerName;
        bool registerInner;
        QStringList expectedPrefixes;
    };
    const Case cases[] = {
        {QStringLiteral("NibLoadingViewTestAbsent"), false,
         {QStringLiteral("Nib named 'NibLoadingViewTestAbsent' failed loading"), QStringLiteral("No subview found for view <")}},
        {QStringLiteral("NibLoadingViewTestUnconnected"), true, {QStringLiteral("No subview found for view <")}},
    };
    for (const Case& c : cases) {
        Testing::clearCapturedLog();
        std::unique_ptr<ContentNib> inner;
        // Held outside the if, so the nib stays registered until the end of this round of the
        // loop.
        if (c.registerInner) inner = std::make_unique<ContentNib>(c.innerName, QSizeF(10, 10), false);
        RecordingNibView custom(c.innerName);
        custom.awakeFromNib();
        EXPECT_TRUE(custom.subviews().isEmpty());
        const QStringList log = Testing::capturedLog();
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(log.size(), c.expectedPrefixes.size()) << qPrintable(log.join('\n'));
        for (qsizetype i = 0; i < log.size(); ++i)
            EXPECT_TRUE(log.at(i).startsWith(c.expectedPrefixes.at(i))) << qPrintable(log.at(i));
    }
}

TEST(NibLoadingView, RemoveFromSuperviewTellsTheHookOnlyWhenContentIsIn)
{
    ContentNib nib(QStringLiteral("NibLoadingViewTestRemove"), QSizeF(60, 30));
    View superview(QRectF(0, 0, 300, 200));

    std::unique_ptr<RecordingNibView> view(NibLoadingView::create<RecordingNibView>(&superview, true, nib.name));
    // Turns null once the content is destroyed, which lets the test tell removed from deleted.
    QPointer<View> content = view->contentView();
    // Drops the two entries from loading, so only what the removal causes is compared.
    view->calls.clear();
    view->removeFromSuperview();
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->calls, QStringList{QStringLiteral("willRemove")});
    ASSERT_FALSE(content.isNull()); // still owned by the view's top-level objects
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_TRUE(view->subviews().isEmpty());
    EXPECT_EQ(view->contentView(), content.data()); // the same content for the view's life

    // Content already gone: only the view leaves.
    superview.addSubview(view.get());
    // Adding the view again does not bring its content back, so this removal finds nothing to
    // announce and willRemove is not recorded.
    view->calls.clear();
    view->removeFromSuperview();
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_TRUE(view->calls.isEmpty());
    // Neither removal nor adding the view back loaded the nib again.
    EXPECT_EQ(nib.made, 1);

    // The top-level objects go with the view.
    view.reset();
    EXPECT_TRUE(content.isNull());
}

#include "NibLoadingViewTest.moc"
