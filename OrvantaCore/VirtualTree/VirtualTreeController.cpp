#include "OrvantaCore/VirtualTree/VirtualTreeController.h"

// Placeholder until the engine lands: it keeps its settings and camera values
// and builds through the builder, but draws nothing.

namespace VirtualTreeControllerDetail {
VirtualTreeController::Factory& factory()
{
    static VirtualTreeController::Factory theFactory;
    return theFactory;
}
} // namespace VirtualTreeControllerDetail

struct VirtualTreeController::Private {
    qint64 collectMode = 0;
    double xRot = 0, yRot = 0, mouseScale = 1;
    VirtualTreeObject* selected = nullptr;
    VirtualTreeLayoutOptions options;
};

VirtualTreeController::VirtualTreeController(Platform::ManagedObjectContext* context)
    : context_(context), d_(std::make_unique<Private>())
{
}

VirtualTreeController::VirtualTreeController(Platform::ManagedObjectContext* context, RecordingTag)
    : context_(context), d_(std::make_unique<Private>())
{
}

VirtualTreeController::~VirtualTreeController() = default;

std::unique_ptr<VirtualTreeController> VirtualTreeController::create(Platform::ManagedObjectContext* context)
{
    if (VirtualTreeControllerDetail::factory()) return VirtualTreeControllerDetail::factory()(context);
    return std::make_unique<VirtualTreeController>(context);
}

void VirtualTreeController::setFactoryForTesting(Factory factory) { VirtualTreeControllerDetail::factory() = std::move(factory); }

void VirtualTreeController::setVirtualTreeControllerViewDelegate(VirtualTreeControllerViewDelegateProtocol* delegate) { viewDelegate_ = delegate; }
void VirtualTreeController::setVirtualTreeControllerDelegate(VirtualTreeControllerDelegateProtocol* delegate) { delegate_ = delegate; }

void VirtualTreeController::setPersonObjectRepresentation(qint64 code) { d_->options.personObjectRepresentation = int(code); }
void VirtualTreeController::setPersonColorRepresentation(qint64) {}
void VirtualTreeController::setShowDeadPersonsDarker(bool) {}
void VirtualTreeController::setEnlargeBookmarkedPersons(bool flag) { d_->options.enlargeBookmarkedPersons = flag; }
void VirtualTreeController::setEnlargeBookmarkedFamilies(bool flag) { d_->options.enlargeBookmarkedFamilies = flag; }
void VirtualTreeController::setViewPersonPictures(bool) {}
void VirtualTreeController::setFamilyObjectRepresentation(qint64 code) { d_->options.familyObjectRepresentation = int(code); }
void VirtualTreeController::setFamilyColorRepresentation(qint64) {}
void VirtualTreeController::setConnectionThickness(qint64) {}
void VirtualTreeController::setConnectionColorRepresentation(qint64) {}
void VirtualTreeController::setLightingMode(qint64) {}
void VirtualTreeController::setBackgroundColorMode(qint64) {}
void VirtualTreeController::setCollectMode(qint64 code) { d_->collectMode = (code >= 0 && code <= 2) ? code : 0; }
qint64 VirtualTreeController::collectMode() const { return d_->collectMode; }

void VirtualTreeController::rebuildForPerson(const PersonRef& person)
{
    d_->options.collectMode = int(d_->collectMode);
    d_->selected = nullptr;
    scene_ = VirtualTreeBuilder::build(context_, person, d_->options);
    if (scene_->rootIndex >= 0) d_->selected = scene_->objects[size_t(scene_->rootIndex)].get();
}

void VirtualTreeController::selectProperPersonObjectForPerson(const PersonRef& person)
{
    if (!person) {
        d_->selected = nullptr;
        return;
    }
    const int index = scene_ ? scene_->indexOf(person->objectID()) : -1;
    if (index < 0) return rebuildForPerson(person);
    d_->selected = scene_->objects[size_t(index)].get();
}

VirtualTreeObject* VirtualTreeController::selectedObject() const { return d_->selected; }

QList<VirtualTreeDisjunctTree> VirtualTreeController::sortedDisjunctTrees() const
{
    return scene_ ? scene_->trees : QList<VirtualTreeDisjunctTree>();
}

void VirtualTreeController::draw() {}
void VirtualTreeController::handleWithTimeDelta(float) {}
void VirtualTreeController::downAt(const QPointF&) {}
void VirtualTreeController::movedTo(const QPointF&, const QPointF&) {}
void VirtualTreeController::alternateMovedTo(const QPointF&, const QPointF&) {}
void VirtualTreeController::upAt(const QPointF&) {}
void VirtualTreeController::doubleClickUpAt(const QPointF&) {}
void VirtualTreeController::scaleBy(double) {}
void VirtualTreeController::alternateScaleBy(double) {}
VirtualTreeObject* VirtualTreeController::objectAtPoint(const QPointF&) const { return nullptr; }
double VirtualTreeController::xRot() const { return d_->xRot; }
void VirtualTreeController::setXRot(double degrees) { d_->xRot = degrees; }
double VirtualTreeController::yRot() const { return d_->yRot; }
void VirtualTreeController::setYRot(double degrees) { d_->yRot = degrees; }
double VirtualTreeController::mouseScale() const { return d_->mouseScale; }
void VirtualTreeController::setMouseScale(double scale) { d_->mouseScale = scale; }

void VirtualTreeController::prepareForClose()
{
    viewDelegate_ = nullptr;
    delegate_ = nullptr;
}
