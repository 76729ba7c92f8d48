/*
 * Checks what happens to a layer when it enters a tree, and how the contents scale spreads between
 * layers. A layer that answers the order-in key with an animation is inserted into trees with and
 * without a display request handler, inside a transaction that may disable actions. The scale test
 * copies a value from one layer and then sets another on a whole tree.
 */
#include "Platform/UI/Layer.h"

#include <gtest/gtest.h>

namespace LayerOrderInTestFile {

// Pops in with a scale animation, kept after it finishes so the test can see it.
class PoppingLayer : public Platform::Layer {
public:
    QStringList asked;
    QVariant actionForKey(const QString& key) override
    {
        // Recorded before the key is compared, so the test can tell a layer that was never asked
        // from one whose answer was not used.
        asked << key;
        if (key != QLatin1String("onOrderIn")) return Layer::actionForKey(key);
        auto animation = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("transform.scale"));
        animation->setFromValue(0.0);
        animation->setToValue(1.0);
        animation->setRemovedOnCompletion(false);
        return toVariant(animation);
    }
};

} // namespace LayerOrderInTestFile

using namespace LayerOrderInTestFile;

TEST(LayerOrderIn, AnInsertedLayerRunsItsOrderInActionOnlyInAHostedTreeWithActionsOn)
{
    struct Case {
        const char* name;
        bool hosted;
        bool disableActions;
        bool expectAnimation;
    };
    const Case cases[] = {
        {"hosted, actions on", true, false, true},
        {"hosted, actions disabled", true, true, false},
        {"not hosted", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = Platform::Layer::layer();
        // The display request handler is what makes the tree count as hosted; it need not do
        // anything.
        if (c.hosted) root->setDisplayRequestHandler([] {});
        auto layer = Platform::make<PoppingLayer>();
        // The disable flag belongs to the current transaction, so it has to be set after begin and
        // before the insertion it governs.
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(c.disableActions);
        root->addSublayer(layer.get());
        Platform::Transaction::commit();
        EXPECT_EQ(layer->animationForKey(QStringLiteral("onOrderIn")) != nullptr, c.expectAnimation);
        // Without a host or with actions disabled, the layer is not even asked for the action.
        EXPECT_EQ(layer->asked.contains(QStringLiteral("onOrderIn")), c.expectAnimation);
    }
}

TEST(LayerOrderIn, APlainLayerGetsNoOrderInAnimation)
{
    auto root = Platform::Layer::layer();
    root->setDisplayRequestHandler([] {});
    auto plain = Platform::Layer::layer();
    root->addSublayer(plain.get());
    // The answer is a null action, not an animation, so nothing is stored under the key.
    EXPECT_TRUE(Platform::Layer::isNullAction(plain->actionForKey(QStringLiteral("onOrderIn"))));
    EXPECT_EQ(plain->animationForKey(QStringLiteral("onOrderIn")), nullptr);
}

TEST(LayerContentsScale, InheritedFromAnotherLayerAndSetOnAWholeTree)
{
    auto source = Platform::Layer::layer();
    source->setContentsScale(2);
    auto layer = Platform::Layer::layer();
    layer->inheritContentScaleFromLayer(source.get());
    EXPECT_EQ(layer->contentsScale(), 2);
    layer->inheritContentScaleFromLayer(nullptr); // nothing to inherit: unchanged
    EXPECT_EQ(layer->contentsScale(), 2);

    auto child = Platform::Layer::layer();
    auto grandchild = Platform::Layer::layer();
    auto mask = Platform::Layer::layer();
    child->addSublayer(grandchild.get());
    // A mask is not among the sublayers, so setContentsScaleOfTree has to reach it separately.
    child->setMask(mask.get());
    layer->addSublayer(child.get());
    layer->setContentsScaleOfTree(3);
    // Each layer must also be marked for redrawing, since what it drew at the old scale no longer
    // fits.
    for (Platform::Layer* each : {layer.get(), child.get(), grandchild.get(), mask.get()}) {
        EXPECT_EQ(each->contentsScale(), 3);
        EXPECT_TRUE(each->needsDisplay());
    }
}
