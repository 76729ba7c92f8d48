/*
 * Runs the interactive tree between the store, the view and the renderer. A build replaces the
 * scene, objects found in both scenes glide from their old places, and the camera flies to the new
 * root; ticks advance these motions together with spin and zoom. Changes in the store either
 * refresh a label or queue one rebuild for the end of the run loop pass. Picking and camera moves
 * use the places where objects are drawn now, not where the layout puts them. prepareForClose()
 * has to run while the view delegate is still there, because the renderer's resources need its
 * context.
 */
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/VirtualTree/VirtualTreeCamera.h"
#include "OrvantaCore/VirtualTree/VirtualTreePicker.h"
#include "OrvantaCore/VirtualTree/VirtualTreeRenderer.h"
#include "Platform/Base/OperationQueue.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace VirtualTreeControllerDetail {

// Held in a function so that it exists at first use, whatever the order of static initialization.
// It is shared by the whole process and stays set until replaced; an empty function brings back
// the normal path in create().
VirtualTreeController::Factory& factory()
{
    static VirtualTreeController::Factory theFactory;
    return theFactory;
}

VirtualTreeController::BuildFunction& buildFunction()
{
    static VirtualTreeController::BuildFunction theFunction;
    return theFunction;
}

// A rebuild starts flight and glide together. The glide is shorter, so the flight's target has
// come to rest before the camera arrives.
constexpr double flightDuration = 1.0;
constexpr double glideDuration = 0.8;
// Degrees of turn per point of drag; a click moves less than this many points.
constexpr double degreesPerPoint = 0.5;
// Measured along the whole path of the drag, in points and not in pixels.
constexpr double clickSlop = 4;
constexpr int pictureSide = 112;
// Decoded pictures kept (about 50 KB each): a few frames' worth of labelled cards.
constexpr int pictureCacheLimit = 384;

// Eases in and out with no speed at either end: 0.25 gives about 0.16, 0.5 gives 0.5. The clamp
// lets callers pass a time beyond the end and still land exactly on the target.
double smoothStep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Keys of a person whose change alters the tree's shape (the rest only its label).
const QSet<QString>& personRelationKeys()
{
    static const QSet<QString> keys{QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"),
                                    QStringLiteral("childRelations")};
    return keys;
}

// The keys the Person observer asks for. A key added here counts as a label change in
// storeDidChange() unless personRelationKeys() holds it too, in which case it causes a rebuild.
QStringList personKeys()
{
    QStringList keys{QStringLiteral("fullName"), QStringLiteral("isFemale"), QStringLiteral("familiesAsMan"),
                     QStringLiteral("familiesAsWoman"), QStringLiteral("childRelations")};
    keys += PersonDates::cachedDateKeys();
    return keys;
}

// Runs on a worker, so it works on its arguments alone. The path is tried when the bytes are empty
// or cannot be decoded, and a null image means neither gave a picture. The result fits into a
// square of pictureSide with its proportions kept: 400 by 200 becomes 112 by 56.
QImage decodePicture(const QByteArray& bytes, const QString& path)
{
    QImage image;
    if (!bytes.isEmpty()) {
        QBuffer buffer;
        // The buffer is not opened here because QImageReader opens a closed device for reading
        // itself.
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull() && !path.isEmpty()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull()) return image;
    return image.scaled(QSize(pictureSide, pictureSide), Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace VirtualTreeControllerDetail

using namespace VirtualTreeControllerDetail;

// The working state behind the controller. The scene itself belongs to the controller, and the
// indices kept here refer to its objects, so they mean nothing after a rebuild; what must outlive
// one is kept by object ID.
struct VirtualTreeController::Private {
    VirtualTreeController* q = nullptr;
    bool recording = false;
    // Stands for this controller in store observers, the queued rebuild and picture operations, so
    // that pending calls can be cancelled by it.
    QObject owner;
    qint64 collectMode = 0;
    VirtualTreeLayoutOptions options;
    VirtualTreeLook look;
    VirtualTreeCamera camera;
    int selected = -1;
    PersonRef currentPerson; // the person of the last build
    // Runs parallel to the scene's objects. Their own position is the goal of the layout, and the
    // two differ while a glide is under way.
    std::vector<QVector3D> positions; // where the objects are drawn now

    // Motions.
    bool animating = false;
    // The start of each object's glide, by the same index; empty when nothing glides.
    std::vector<QVector3D> glideFrom;
    double glideElapsed = -1; // -1: no glide
    bool flying = false;
    QVector3D flightFrom;
    double flightElapsed = 0;
    QPointF momentum; // degrees per tick
    bool dragging = false;
    bool zooming = false;
    // The level a smooth zoom heads for, always kept within the camera's limits by those who set
    // it.
    double zoomTarget = 0;

    // Input.
    QPointF downPoint;
    // Adds up the length of every move since the button went down, so a drag that returns to its
    // start is still no click.
    double dragDistance = 0;

    VirtualTreePicker picker;
    // Set by selection, glide steps and rebuilds; the boxes are computed again at the next hit
    // test and not on each frame.
    bool pickerDirty = true;
    // Null until the first draw, which is why the code tests it before telling it of a change.
    std::unique_ptr<VirtualTreeRenderer> renderer;
    QList<quint64> observerTokens;
    // The store may go before the engine: its observers then went with it.
    QPointer<Platform::ManagedObjectContext> observedContext;
    bool rebuildQueued = false;
    bool closed = false;
    Statistics statistics;

    std::unique_ptr<Platform::OperationQueue> pictureQueue;
    QHash<qint64, QImage> pictures; // null: none to be had
    // IDs already looked up or being decoded, so that repeated frames do not queue the same
    // picture again.
    QSet<qint64> picturesRequested;

    VirtualTreeRenderer& drawer()
    {
        // Look and scene may have been set long before the first draw, so a new renderer gets
        // their present state here.
        if (!renderer) {
            renderer = std::make_unique<VirtualTreeRenderer>();
            renderer->setLook(look);
            renderer->setScene(q->scene_.get());
            renderer->setPictureProvider([this](int index) { return pictureFor(index); });
        }
        return *renderer;
    }

    void lookChanged()
    {
        if (renderer) renderer->setLook(look);
    }

    // --- motions

    void updateAnimating()
    {
        // Momentum left by the last move does not count during a drag, since the pointer drives
        // the turn then. The view hears of a change between rest and motion and not of each
        // motion, so every place that starts or ends one has to call this.
        const bool moving = flying || glideElapsed >= 0 || zooming || (!dragging && !momentum.isNull());
        if (moving == animating) return;
        animating = moving;
        if (auto* view = q->viewDelegate_) {
            if (moving)
                view->didStartAnimation();
            else
                view->didStopAnimation();
        }
    }

    // Where an object is drawn now, with the lift of the selected one added. The camera and the
    // picking both go through here, so they agree on the lift. An index outside the scene gives
    // the origin.
    QVector3D placeOf(int index) const
    {
        const VirtualTreeScene* scene = q->scene_.get();
        if (!scene || index < 0 || size_t(index) >= scene->objects.size()) return {};
        QVector3D p = size_t(index) < positions.size() ? positions[size_t(index)] : scene->objects[size_t(index)]->position;
        if (index == selected)
            p.setY(p.y() + VirtualTreeRenderer::selectionLift * 2 * std::abs(scene->objects[size_t(index)]->halfExtents.y()));
        return p;
    }

    void updateCameraExtents()
    {
        const VirtualTreeScene* scene = q->scene_.get();
        if (!scene || scene->objects.empty()) return;
        // Half the diagonal of the bounds: a tree of 60 by 20 by 30 has a diagonal of 70 and so a
        // radius of 35.
        const double treeRadius = 0.5 * double((scene->boundsMax - scene->boundsMin).length());
        double objectRadius = 1;
        const int reference = selected >= 0 ? selected : scene->rootIndex;
        if (reference >= 0) objectRadius = double(scene->objects[size_t(reference)]->halfExtents.length());
        camera.setExtents(std::max(treeRadius, objectRadius), objectRadius);
        // New limits may have moved the level. Taking it as the target ends a zoom under way at
        // the next tick instead of pulling towards a target outside the limits.
        zoomTarget = camera.level();
    }

    // Selects an object; the camera flies to it unless told to jump.
    void select(int index, bool fly)
    {
        if (index == selected) return;
        selected = index;
        // The selected object is lifted and its box enlarged, so both the old and the new
        // selection change their boxes.
        pickerDirty = true;
        if (renderer) renderer->selectionChanged();
        // With nothing selected the camera stays where it is.
        if (index < 0) return;
        updateCameraExtents();
        const QVector3D target = placeOf(index);
        if (!fly) {
            flying = false;
            camera.centre = target;
        } else if ((target - camera.centre).lengthSquared() > 1e-10f) {
            flying = true;
            flightFrom = camera.centre;
            flightElapsed = 0;
        }
        updateAnimating();
    }

    // The path for clicks, and the one that tells the delegate. Selections made by code go through
    // select() and stay silent, so a delegate that selects in response does not call itself again.
    void selectByUser(int index)
    {
        if (index < 0 || index == selected) return;
        select(index, true);
        if (auto* delegate = q->delegate_) delegate->mainOpenGLViewDidChangeSelection();
    }

    void tick(double dt)
    {
        // After a long pause at most one second passes, which is enough to finish a glide or a
        // flight in one step.
        dt = std::clamp(dt, 0.0, 1.0);
        // The glide comes before the flight because the flight aims at the selected object's
        // present place, which this step moves.
        if (glideElapsed >= 0) {
            glideElapsed += dt;
            const float t = float(smoothStep(glideElapsed / glideDuration));
            const VirtualTreeScene* scene = q->scene_.get();
            for (size_t i = 0; scene && i < positions.size() && i < glideFrom.size(); ++i)
                positions[i] = glideFrom[i] + (scene->objects[i]->position - glideFrom[i]) * t;
            // The eased value is exactly 1 by now, so the objects already stand at their layout
            // positions.
            if (glideElapsed >= glideDuration) {
                glideElapsed = -1;
                glideFrom.clear();
            }
            pickerDirty = true;
            if (renderer) renderer->positionsChanged();
        }
        if (flying) {
            flightElapsed += dt;
            const float t = float(smoothStep(flightElapsed / flightDuration));
            // The target may glide meanwhile: aim at where it is now.
            camera.centre = flightFrom + (placeOf(selected) - flightFrom) * t;
            if (flightElapsed >= flightDuration || selected < 0) flying = false;
        }
        // The spin turns by the momentum at each tick and then loses a share that grows with the
        // time passed: a sixtieth of a second takes about 7 %, a quarter of a second or more takes
        // all. Without the cut-off the shrinking value would keep the view animating long after
        // any visible turn.
        if (!dragging && !momentum.isNull()) {
            camera.setTurn(camera.turn() + momentum.x());
            camera.setTilt(camera.tilt() + momentum.y());
            momentum *= std::max(0.0, 1 - 4 * dt);
            if (std::abs(momentum.x()) < 0.01 && std::abs(momentum.y()) < 0.01) momentum = QPointF();
        }
        // Covers a share of the remaining way: at 60 ticks a second one fifth, so a zoom from 0 to
        // 10 passes 2 and then 3.6. Within 0.01 it snaps to the target. It also ends when the
        // level no longer moves, as at a limit.
        if (zooming) {
            const double level = camera.level();
            const double next = level + (zoomTarget - level) * std::min(1.0, 12 * dt);
            camera.setLevel(std::abs(zoomTarget - next) < 0.01 ? zoomTarget : next);
            if (std::abs(camera.level() - zoomTarget) < 1e-9 || camera.level() == level) zooming = false;
        }
        // Comes last, so that the tick in which the final motion ends also tells the view to stop.
        updateAnimating();
    }

    // --- building

    void rebuild(const PersonRef& person)
    {
        // Indices change from scene to scene, so the drawn places are carried over by object ID.
        // Taking them from positions and not from the layout lets a rebuild in mid-glide go on
        // without a jump.
        VirtualTreeScene* old = q->scene_.get();
        QHash<qint64, QVector3D> previous;
        if (old)
            for (size_t i = 0; i < old->objects.size() && i < positions.size(); ++i)
                previous.insert(old->objects[i]->objectID, positions[i]);
        const bool hadScene = old && !old->objects.empty();
        options.collectMode = int(collectMode);
        std::unique_ptr<VirtualTreeScene> scene = buildFunction() ? buildFunction()(q->context_, person, options)
                                                                  : VirtualTreeBuilder::build(q->context_, person, options);
        // An empty scene in place of null lets the code after it use the scene without a test.
        if (!scene) scene = std::make_unique<VirtualTreeScene>();
        ++statistics.builds;
        currentPerson = person;
        positions.clear();
        glideFrom.clear();
        positions.reserve(scene->objects.size());
        bool glides = false;
        // An object the old scene had starts at its old place and a new one at its goal. A glide
        // is needed as soon as one object starts elsewhere.
        for (const auto& object : scene->objects) {
            const auto found = previous.constFind(object->objectID);
            const QVector3D from = found != previous.constEnd() ? found.value() : object->position;
            glides = glides || from != object->position;
            positions.push_back(from);
            glideFrom.push_back(from);
        }
        // This destroys the old scene, so the pointer old and objects handed out earlier are
        // dangling from here on. The renderer still refers to it until setScene() below, so
        // nothing may draw in between.
        q->scene_ = std::move(scene);
        glideElapsed = glides ? 0 : -1;
        if (!glides) glideFrom.clear();
        selected = -1;
        pickerDirty = true;
        if (renderer) renderer->setScene(q->scene_.get());
        const int root = q->scene_->rootIndex;
        // The root is selected directly and not through select(), because here the old scene
        // decides between flight and jump: the first tree appears already centred, later ones are
        // flown to.
        if (root >= 0) {
            selected = root;
            updateCameraExtents();
            const QVector3D target = placeOf(root);
            if (hadScene) {
                flying = (target - camera.centre).lengthSquared() > 1e-10f;
                flightFrom = camera.centre;
                flightElapsed = 0;
            } else {
                flying = false;
                camera.centre = target;
            }
        } else {
            flying = false;
        }
        updateAnimating();
    }

    // --- following the store

    int indexOfObject(const Platform::ManagedObject* object) const
    {
        // -1 for null, for an object outside the tree and before the first build, so callers can
        // pass a family's missing partner without a test.
        const VirtualTreeScene* scene = q->scene_.get();
        return scene && object ? scene->indexOf(object->objectID()) : -1;
    }

    void observe()
    {
        Platform::ManagedObjectContext* context = q->context_;
        // A recording controller follows nothing and is driven by calls alone.
        if (!context || recording) return;
        observedContext = context;
        const auto route = [this](const Platform::EntityChanges& changes) { storeDidChange(changes); };
        // One handler serves all three entities. The key lists keep out changes that alter neither
        // labels nor shape.
        observerTokens << context->addEntityObserver(&owner, QStringLiteral("Person"), personKeys(), route)
                       << context->addEntityObserver(&owner, QStringLiteral("Family"),
                                                     {QStringLiteral("man"), QStringLiteral("woman"), QStringLiteral("childRelations")}, route)
                       << context->addEntityObserver(&owner, QStringLiteral("ChildRelation"),
                                                     {QStringLiteral("child"), QStringLiteral("family"), QStringLiteral("type")}, route);
    }

    void stopObserving()
    {
        // The observers capture this object, so they must be gone before it is. The list is
        // emptied, so the destructor's call after prepareForClose() finds nothing left to remove.
        if (observedContext)
            for (quint64 token : std::as_const(observerTokens))
                if (token) observedContext->removeEntityObserver(token);
        observerTokens.clear();
    }

    // Every change of the store the tree shows comes here: a label drawn
    // again, a rebuild around the current person (once per pass), or nothing.
    void storeDidChange(const Platform::EntityChanges& changes)
    {
        VirtualTreeScene* scene = q->scene_.get();
        if (!scene) return;
        // Collected over all changed objects, so that one report asks for at most one rebuild.
        bool shapeChanged = false;
        if (changes.entityName == QLatin1String("Person")) {
            if (changes.allObjects) {
                // A setting (the name format) changed every label.
                for (size_t i = 0; i < scene->objects.size(); ++i) refreshLabel(int(i));
            }
            for (qsizetype k = 0; k < changes.objects.size(); ++k) {
                const int index = indexOfObject(changes.objects[k].get());
                // The key sets run parallel to the objects; an object without one gets an empty
                // set and causes nothing.
                const QSet<QString> keys = changes.keys.value(k);
                if (keys.intersects(personRelationKeys())) {
                    // A person outside the tree joins it only through a relation of one inside,
                    // which the family or child relation reports.
                    if (index >= 0) shapeChanged = true;
                }
                // One change can do both: familiesAsMan together with fullName queues a rebuild
                // and refreshes the label at once.
                if (index >= 0 && !(keys - personRelationKeys()).isEmpty()) refreshLabel(index);
            }
        } else if (changes.entityName == QLatin1String("Family")) {
            for (const auto& object : changes.objects) {
                // A family matters when it or any of its members is in the tree. Testing the
                // members catches a new family, which has no object in the scene yet but joins the
                // tree through a person who has.
                const auto* family = dynamic_cast<const Family*>(object.get());
                if (!family) continue;
                bool touches = indexOfObject(family) >= 0 || indexOfObject(family->man().get()) >= 0
                               || indexOfObject(family->woman().get()) >= 0;
                for (const auto& relation : family->childRelations())
                    if (!touches)
                        if (const auto* child = dynamic_cast<const ChildRelation*>(relation.get()))
                            touches = indexOfObject(child->child().get()) >= 0;
                shapeChanged = shapeChanged || touches;
            }
        } else {
            for (const auto& object : changes.objects) {
                // Either end is enough: a child already shown may gain parents, and a family
                // already shown may gain a child.
                const auto* relation = dynamic_cast<const ChildRelation*>(object.get());
                if (!relation) continue;
                shapeChanged = shapeChanged || indexOfObject(relation->child().get()) >= 0
                               || indexOfObject(relation->family().get()) >= 0;
            }
        }
        // Runs after any kind of change, since a deletion can reach the selected person through a
        // report on another entity.
        dropDeletedSelection();
        if (shapeChanged) queueRebuild();
    }

    // Does nothing for family objects. A deleted person keeps the last snapshot until the rebuild
    // removes the object. Forgetting the picture and its request makes the next drawing look for
    // it again, as the person's best picture may have changed too.
    void refreshLabel(int index)
    {
        VirtualTreeScene* scene = q->scene_.get();
        auto* person = dynamic_cast<VirtualTreePersonObject*>(scene->objects[size_t(index)].get());
        if (!person) return;
        if (person->representedPerson() && !person->representedPerson()->isDeleted())
            VirtualTreeBuilder::refreshPersonSnapshot(*person);
        pictures.remove(person->objectID);
        picturesRequested.remove(person->objectID);
        if (renderer) {
            renderer->labelChanged(index);
            renderer->selectionChanged(); // colours follow gender and dates
        }
    }

    // A reference can outlive its person in the store, so a deleted person and one without a
    // context count as gone just like null.
    static bool isGone(const PersonRef& person) { return !person || person->isDeleted() || !person->managedObjectContext(); }

    void dropDeletedSelection()
    {
        VirtualTreeObject* object = q->selectedObject();
        if (!object) return;
        const PersonRef person = object->representedPerson();
        // An object that represents no person stays selected, because there is nobody who could be
        // gone.
        if (person && isGone(person)) {
            select(-1, false);
            queueRebuild();
        }
    }

    void queueRebuild()
    {
        // The first request of a pass schedules the rebuild and later ones join it, so an edit
        // that touches twenty relations builds once.
        if (rebuildQueued) return;
        rebuildQueued = true;
        Platform::RunLoop::main().callAtEndOfPass(&owner, QStringLiteral("rebuild"), [this] {
            // Cleared before the rebuild, so that a change arriving during it can queue another.
            rebuildQueued = false;
            rebuildAroundCurrentPerson();
        });
    }

    void rebuildAroundCurrentPerson()
    {
        if (closed) return;
        PersonRef person = currentPerson;
        const VirtualTreeObject* selectedBefore = q->selectedObject();
        // The ID is kept because the rebuild destroys the object. 0 stands for no selection.
        const qint64 selectedID = selectedBefore ? selectedBefore->objectID : 0;
        if (isGone(person)) {
            // The build's person went: the nearest living person of the tree stands in.
            person = PersonRef();
            if (VirtualTreeScene* scene = q->scene_.get())
                for (const auto& object : scene->objects) {
                    // Takes the first match in the order of the scene's objects. If nobody is
                    // left, the person stays null and the builder returns an empty scene.
                    const PersonRef candidate = object->representedPerson();
                    if (!isGone(candidate)) {
                        person = candidate;
                        break;
                    }
                }
        }
        rebuild(person);
        // The rebuild has selected its root, so the earlier selection is put back if it is still
        // in the tree and its person lives. The camera jumps to it, as a change in the store
        // should not send it flying from the root and back.
        if (selectedID && q->scene_) {
            const int index = q->scene_->indexOf(selectedID);
            if (index >= 0 && !isGone(q->scene_->objects[size_t(index)]->representedPerson())) select(index, false);
        }
        dropDeletedSelection();
    }

    // --- pictures

    QImage pictureFor(int index)
    {
        // Called by the renderer while it draws, so it never waits. A null image means there is no
        // picture or not yet; once decoding is done, labelChanged() has the label drawn again and
        // the next call finds the picture.
        VirtualTreeScene* scene = q->scene_.get();
        if (!scene || index < 0 || size_t(index) >= scene->objects.size()) return QImage();
        const VirtualTreeObject& object = *scene->objects[size_t(index)];
        const auto found = pictures.constFind(object.objectID);
        if (found != pictures.constEnd()) return found.value();
        if (picturesRequested.contains(object.objectID)) return QImage();
        // Marked before the lookup, so that a person asked for again in the next frame does not
        // start a second one.
        picturesRequested.insert(object.objectID);
        const PersonRef person = object.representedPerson();
        const Platform::Ref<MediaPicture> best = isGone(person) ? Platform::Ref<MediaPicture>() : MediaContainer::findBestMediaPictureRepresentation(person.get());
        if (!best) {
            // The null image is stored on purpose: it answers later calls without searching the
            // store again, until refreshLabel() removes it.
            pictures.insert(object.objectID, QImage());
            return QImage();
        }
        // At the limit the whole cache goes, and the pictures still in view are asked for again as
        // they are drawn. The present request is marked anew because clearing the set has dropped
        // its mark as well.
        if (pictures.size() >= pictureCacheLimit) {
            pictures.clear();
            picturesRequested.clear();
            picturesRequested.insert(object.objectID);
        }
        // Reading the store stays here; decoding goes to a worker.
        const QByteArray bytes = best->pictureData();
        // The file path is needed only when the store holds no bytes.
        const QString path = bytes.isEmpty() ? best->filePath() : QString();
        if (!pictureQueue) pictureQueue = std::make_unique<Platform::OperationQueue>();
        const qint64 id = object.objectID;
        // The worker gets copies of bytes and path and touches neither store nor scene. The result
        // comes back by object ID, because a rebuild in the meantime may have given the person
        // another index.
        pictureQueue->addOperation([bytes, path](const Platform::Operation&) { return decodePicture(bytes, path); }, &owner,
                                   [this, id](QImage image) {
                                       pictures.insert(id, image);
                                       if (renderer && q->scene_) renderer->labelChanged(q->scene_->indexOf(id));
                                   });
        return QImage();
    }

    void updateViewport()
    {
        // The size is fetched before each use and not followed by events. Without a view the
        // camera keeps its last size.
        if (auto* view = q->viewDelegate_) camera.setViewportSize(view->hiDPiBounds().size());
    }
};

VirtualTreeController::VirtualTreeController(Platform::ManagedObjectContext* context)
    : context_(context), d_(std::make_unique<Private>())
{
    // Must be set before observe(), which reads the context through it.
    d_->q = this;
    d_->observe();
}

// A controller that neither follows the store nor draws. Building, selection, input and motion
// work as usual.
VirtualTreeController::VirtualTreeController(Platform::ManagedObjectContext* context, RecordingTag)
    : context_(context), d_(std::make_unique<Private>())
{
    d_->q = this;
    d_->recording = true;
}

VirtualTreeController::~VirtualTreeController()
{
    // Covers a controller destroyed without prepareForClose(); the observers and pending decodes
    // hold pointers into d_.
    d_->stopObserving();
    if (d_->pictureQueue) d_->pictureQueue->cancelAllOperations();
}

std::unique_ptr<VirtualTreeController> VirtualTreeController::create(Platform::ManagedObjectContext* context)
{
    if (factory()) return factory()(context);
    return std::make_unique<VirtualTreeController>(context);
}

void VirtualTreeController::setFactoryForTesting(Factory function) { factory() = std::move(function); }
void VirtualTreeController::setBuildFunctionForTesting(BuildFunction function) { buildFunction() = std::move(function); }

void VirtualTreeController::setVirtualTreeControllerViewDelegate(VirtualTreeControllerViewDelegateProtocol* delegate)
{
    viewDelegate_ = delegate;
    d_->updateViewport();
}

void VirtualTreeController::setVirtualTreeControllerDelegate(VirtualTreeControllerDelegateProtocol* delegate) { delegate_ = delegate; }

// --- Settings

namespace VirtualTreeControllerDetail {
// Turns a stored setting into a valid choice. Anything out of range falls back to 0: with a count
// of 3, 2 stays 2 while 3 and -1 become 0.
int code(qint64 value, int count) { return value >= 0 && value < count ? int(value) : 0; }
} // namespace VirtualTreeControllerDetail

// The choice is kept twice: the look tells the renderer what to draw, the options tell the builder
// how much room to leave. An unchanged value skips the costly rebuild, and before the first build
// there is nothing to lay out again.
void VirtualTreeController::setPersonObjectRepresentation(qint64 value)
{
    const int c = code(value, 3);
    d_->look.personObject = c;
    d_->lookChanged();
    if (d_->options.personObjectRepresentation == c) return;
    d_->options.personObjectRepresentation = c;
    if (d_->currentPerson) d_->rebuildAroundCurrentPerson();
}

// Colours take no room in the layout, so the renderer is told and no rebuild follows. The other
// setters that touch the look alone work the same way.
void VirtualTreeController::setPersonColorRepresentation(qint64 value)
{
    d_->look.personColor = code(value, 5);
    d_->lookChanged();
}

void VirtualTreeController::setShowDeadPersonsDarker(bool flag)
{
    d_->look.deadDarker = flag;
    d_->lookChanged();
}

// Changes sizes and so goes into the layout options alone; the drawing follows from the rebuilt
// scene.
void VirtualTreeController::setEnlargeBookmarkedPersons(bool flag)
{
    if (d_->options.enlargeBookmarkedPersons == flag) return;
    d_->options.enlargeBookmarkedPersons = flag;
    if (d_->currentPerson) d_->rebuildAroundCurrentPerson();
}

void VirtualTreeController::setEnlargeBookmarkedFamilies(bool flag)
{
    if (d_->options.enlargeBookmarkedFamilies == flag) return;
    d_->options.enlargeBookmarkedFamilies = flag;
    if (d_->currentPerson) d_->rebuildAroundCurrentPerson();
}

void VirtualTreeController::setViewPersonPictures(bool flag)
{
    d_->look.pictures = flag;
    d_->lookChanged();
}

void VirtualTreeController::setFamilyObjectRepresentation(qint64 value)
{
    const int c = code(value, 3);
    d_->look.familyObject = c;
    d_->lookChanged();
    if (d_->options.familyObjectRepresentation == c) return;
    d_->options.familyObjectRepresentation = c;
    if (d_->currentPerson) d_->rebuildAroundCurrentPerson();
}

void VirtualTreeController::setFamilyColorRepresentation(qint64 value)
{
    d_->look.familyColor = code(value, 3);
    d_->lookChanged();
}

void VirtualTreeController::setConnectionThickness(qint64 value)
{
    d_->look.connectionThickness = code(value, 3);
    d_->lookChanged();
}

void VirtualTreeController::setConnectionColorRepresentation(qint64 value)
{
    d_->look.connectionColor = code(value, 3);
    d_->lookChanged();
}

void VirtualTreeController::setLightingMode(qint64 value)
{
    d_->look.lighting = code(value, 3);
    d_->lookChanged();
}

void VirtualTreeController::setBackgroundColorMode(qint64 value)
{
    d_->look.background = code(value, 4);
    d_->lookChanged();
}

void VirtualTreeController::setCollectMode(qint64 value)
{
    const int c = code(value, 3);
    if (c == d_->collectMode) return;
    // Kept apart from the options and copied into them at the start of each rebuild.
    d_->collectMode = c;
    if (d_->currentPerson) d_->rebuildAroundCurrentPerson();
}

qint64 VirtualTreeController::collectMode() const { return d_->collectMode; }

// --- The tree

void VirtualTreeController::rebuildForPerson(const PersonRef& person) { d_->rebuild(person); }

// Null clears the selection, a person in the tree is flown to, and one outside it becomes the root
// of a new build, which selects that root itself. The delegate is not told in any of these cases.
void VirtualTreeController::selectProperPersonObjectForPerson(const PersonRef& person)
{
    if (!person) {
        d_->select(-1, false);
        return;
    }
    const int index = scene_ ? scene_->indexOf(person->objectID()) : -1;
    if (index < 0) {
        d_->rebuild(person);
        return;
    }
    d_->select(index, true);
}

// The pointer belongs to the scene and lasts until the next rebuild; keep the object ID to hold on
// to a selection for longer.
VirtualTreeObject* VirtualTreeController::selectedObject() const
{
    if (!scene_ || d_->selected < 0 || size_t(d_->selected) >= scene_->objects.size()) return nullptr;
    return scene_->objects[size_t(d_->selected)].get();
}

QList<VirtualTreeDisjunctTree> VirtualTreeController::sortedDisjunctTrees() const
{
    return scene_ ? scene_->trees : QList<VirtualTreeDisjunctTree>();
}

// --- Drawing and time

void VirtualTreeController::draw()
{
    if (d_->recording) return;
    d_->updateViewport();
    VirtualTreeRenderer& renderer = d_->drawer();
    VirtualTreeLook look = d_->look;
    // The window's colour can change at any time, so it is read for each frame and set on a copy.
    // The stored look stays free of it.
    if (look.background == 3) {
        const QWidget* window = viewDelegate_ ? viewDelegate_->getWindow() : nullptr;
        look.windowTint = window ? window->palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Window);
        renderer.setLook(look);
    }
    renderer.draw(d_->positions, d_->selected, d_->camera);
    ++d_->statistics.frames;
}

void VirtualTreeController::handleWithTimeDelta(float seconds) { d_->tick(double(seconds)); }

// --- Input

void VirtualTreeController::downAt(const QPointF& point)
{
    d_->downPoint = point;
    // Measuring starts anew with each press, since upAt() tells a click from a drag by this sum.
    d_->dragDistance = 0;
    d_->dragging = true;
    // Grabbing the tree stops its spin.
    d_->momentum = QPointF();
    d_->updateAnimating();
}

void VirtualTreeController::movedTo(const QPointF&, const QPointF& delta)
{
    // A move of 10 points to the right turns the tree by 5 degrees.
    d_->dragDistance += std::hypot(delta.x(), delta.y());
    const QPointF turn = delta * degreesPerPoint;
    d_->camera.setTurn(d_->camera.turn() + turn.x());
    d_->camera.setTilt(d_->camera.tilt() + turn.y());
    // Each move overwrites the last, so on release the tree spins on at the rate of the final
    // move.
    d_->momentum = turn;
}

void VirtualTreeController::alternateMovedTo(const QPointF&, const QPointF& delta)
{
    d_->dragDistance += std::hypot(delta.x(), delta.y());
    d_->updateViewport();
    // The centre follows the pointer in the plane facing the eye.
    const double scaling = viewDelegate_ ? viewDelegate_->hiDPiLocation(QPointF(1, 0)).x() : 1.0;
    // Measured at the centre's distance, so what lies at that depth stays under the pointer while
    // nearer objects move faster.
    const double unitsPerPixel = 1 / d_->camera.pixelsPerUnitAt(d_->camera.distance());
    const auto m = d_->camera.modelView();
    // The first two rows of the rotation, read from a column-major matrix, are the eye's right and
    // up directions in tree space.
    const QVector3D right{float(m[0]), float(m[4]), float(m[8])}, up{float(m[1]), float(m[5]), float(m[9])};
    // Points become pixels and then units: 10 points at a scaling of 2 and 0.01 units per pixel
    // move the centre by 0.2.
    const float dx = float(delta.x() * scaling * unitsPerPixel), dy = float(delta.y() * scaling * unitsPerPixel);
    // AppKit's drag deltas grow downwards.
    d_->camera.centre += -right * dx + up * dy;
    // A flight sets the centre at every tick and would undo the move.
    d_->flying = false;
    d_->momentum = QPointF();
    d_->updateAnimating();
}

void VirtualTreeController::upAt(const QPointF& point)
{
    d_->dragging = false;
    // A hand that shakes a little still clicks. The momentum of those small moves is dropped, so a
    // click does not set the tree spinning. A click on empty space keeps the selection.
    if (d_->dragDistance < clickSlop) {
        d_->momentum = QPointF();
        if (VirtualTreeObject* object = objectAtPoint(point)) d_->selectByUser(scene_->indexOf(object->objectID));
    }
    d_->updateAnimating();
}

void VirtualTreeController::doubleClickUpAt(const QPointF& point)
{
    d_->dragging = false;
    d_->momentum = QPointF();
    d_->updateAnimating();
    VirtualTreeObject* object = objectAtPoint(point);
    if (!object) return;
    // The delegate can refuse the editing; without a delegate it is allowed.
    if (delegate_ && !delegate_->delegateShouldStartEditingObject(object)) return;
    if (viewDelegate_) viewDelegate_->didDoubleClickTreeObject(object);
}

void VirtualTreeController::scaleBy(double factor)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // factors, which have no logarithm.
    if (!(factor > 0) || !std::isfinite(factor) || factor == 1) return;
    // Starting from the target of a zoom still under way lets quick successive steps add up
    // instead of being lost.
    const double from = d_->zooming ? d_->zoomTarget : d_->camera.level();
    // A factor of 2 adds about 13.9 levels, which halves the distance. At a limit the target
    // equals the present level and no zoom starts.
    d_->zoomTarget = std::clamp(from + 20 * std::log(factor), d_->camera.minimumLevel(), d_->camera.maximumLevel());
    d_->zooming = std::abs(d_->zoomTarget - d_->camera.level()) > 1e-9;
    d_->updateAnimating();
}

void VirtualTreeController::alternateScaleBy(double delta)
{
    if (!std::isfinite(delta) || delta == 0) return;
    // Each unit scales by 1 %, so 10 units give a factor of about 1.105. The bound of 200 limits a
    // single step to a factor of about 7.3 either way and keeps the power finite.
    scaleBy(std::pow(1.01, std::clamp(delta, -200.0, 200.0)));
}

VirtualTreeObject* VirtualTreeController::objectAtPoint(const QPointF& point) const
{
    if (!scene_ || scene_->objects.empty()) return nullptr;
    d_->updateViewport();
    // The boxes are built here when something has moved, so frames without a hit test cost
    // nothing. They are added in the order of the scene's objects, which lets the picker's index
    // be used on the scene directly.
    if (d_->pickerDirty) {
        std::vector<QVector3D> centres, extents;
        centres.reserve(scene_->objects.size());
        extents.reserve(scene_->objects.size());
        const int representation = d_->look.personObject;
        for (size_t i = 0; i < scene_->objects.size(); ++i) {
            const VirtualTreeObject& object = *scene_->objects[i];
            QVector3D h(std::abs(object.halfExtents.x()), std::abs(object.halfExtents.y()), std::abs(object.halfExtents.z()));
            // Matches placeOf() in treating the selected object apart: it is lifted there and
            // given a larger box here.
            if (int(i) == d_->selected) h *= 1.12f;
            if (object.treeObjectType() != VirtualTreeObject::FamilyType && representation != 2) {
                // Cards turn to the eye and spheres are round: as wide seen from any side.
                const float side = representation == 1 ? std::max({h.x(), h.y(), h.z()}) : std::max(h.x(), h.z());
                // A card with half extents 2, 3 and 0.1 gets a box of 2, 3 and 2, so it can be hit
                // even where the layout would show its thin edge. Family objects and boxes keep
                // their own extents.
                h = representation == 1 ? QVector3D(side, side, side) : QVector3D(side, h.y(), side);
            }
            centres.push_back(d_->placeOf(int(i)));
            extents.push_back(h);
        }
        d_->picker.build(centres, extents);
        d_->pickerDirty = false;
    }
    QVector3D origin, direction;
    if (!d_->camera.rayAt(point, &origin, &direction)) return nullptr;
    const int index = d_->picker.pick(origin, direction);
    return index >= 0 ? scene_->objects[size_t(index)].get() : nullptr;
}

// --- Camera

double VirtualTreeController::xRot() const { return d_->camera.turn(); }
// setTurn() takes any value, so the test sits here; the setters for tilt and level make their own.
void VirtualTreeController::setXRot(double degrees)
{
    if (std::isfinite(degrees)) d_->camera.setTurn(degrees);
}
double VirtualTreeController::yRot() const { return d_->camera.tilt(); }
void VirtualTreeController::setYRot(double degrees) { d_->camera.setTilt(degrees); }
double VirtualTreeController::mouseScale() const { return d_->camera.level(); }
void VirtualTreeController::setMouseScale(double scale)
{
    d_->camera.setLevel(scale);
    // Read back after the camera has applied its limits. Setting the scale takes effect at once
    // and ends a smooth zoom, which would otherwise pull it away again.
    d_->zoomTarget = d_->camera.level();
    d_->zooming = false;
    d_->updateAnimating();
}

VirtualTreeController::Statistics VirtualTreeController::statistics() const
{
    Statistics s = d_->statistics;
    // Before the first draw there is no renderer, and its counts keep their defaults.
    if (d_->renderer) {
        s.labelRasterizations = d_->renderer->labelRasterizationCount();
        s.labelsShown = d_->renderer->labelsShown();
        s.instanceRebuilds = d_->renderer->instanceRebuildCount();
    }
    return s;
}

bool VirtualTreeController::isAnimating() const { return d_->animating; }

void VirtualTreeController::prepareForClose()
{
    // Set first, so that a rebuild reached from here on returns without touching the scene.
    d_->closed = true;
    d_->stopObserving();
    Platform::RunLoop::main().cancelPreviousPerformRequests(&d_->owner);
    if (d_->pictureQueue) d_->pictureQueue->cancelAllOperations();
    if (d_->renderer) {
        // OpenGL objects can be deleted only in their own context, so it is made current before
        // the renderer lets go of them.
        if (viewDelegate_) viewDelegate_->makeOpenGLContextCurrent();
        d_->renderer->releaseResources();
        d_->renderer.reset();
    }
    // A motion still running ends here, so the view is not left fast.
    d_->flying = d_->zooming = d_->dragging = false;
    d_->glideElapsed = -1;
    d_->momentum = QPointF();
    // Must come before the delegates are cleared, because the view is told through viewDelegate_
    // that the animation has stopped.
    d_->updateAnimating();
    viewDelegate_ = nullptr;
    delegate_ = nullptr;
}
