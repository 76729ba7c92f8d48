// soak-app: drives the real main window on a generated tree of 20,000
// persons (pictures, notes, sources, places) for many steps chosen at
// random, as a user would: functions, rows, buttons and their menus,
// popovers and sheets, typing, adding and deleting records, undo and redo,
// saving, charts, the maps and their slideshow, closing and reopening the
// tree. After each step the tree's relations must hold, and an undo must
// return to the state before the change it undoes.
//
//   soak-app [--steps N] [--seed S] [--persons N] [--verbose]
//
// Prints "steps", "seed", "faults" and "seconds", and the first failing seed
// and step. Runs headless on the virtual clock; never reaches the network
// (tiles and web pages go to closed local ports). Not run by ctest: the
// continuous integration runs it under the sanitizers (scripts/build --sanitize).

#include "support/AppDriver.h"
#include "support/TestSupport.h"

#include "benchmarks/GedcomBenchData.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace SoakApp {

// What a fault report needs when the process dies.
char deathNote[512] = "soak-app: died before the first step\n";

// Uses the raw write call on descriptor 2 because it runs while the process is dying: buffered
// output or an allocation could hang or crash a second time. The text was formatted beforehand by
// Soak::note, so only its length is worked out here.
void writeDeathNote()
{
    const ssize_t ignored = ::write(2, deathNote, std::strlen(deathNote));
    (void)ignored;
}

// Leaves the note, then gives the signal back its default action before raising it again. The
// process so ends with the signal's own exit status or core dump; with this handler still
// installed, the raise would come back here.
void onFatalSignal(int signal)
{
    writeDeathNote();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installDeathNotes()
{
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer ends the process by itself after a report, possibly without one of the
    // signals below, so it needs a callback of its own to get the note out.
    __sanitizer_set_death_callback(writeDeathNote);
#endif
    // SIGABRT is in the list because failed assertions and uncaught exceptions end in abort().
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onFatalSignal);
}

// A small portrait, different for each variant, as a JPEG file.
bool writePortrait(const QString& path, int variant)
{
    QImage image(96, 128, QImage::Format_RGB32);
    // 37 has no common factor with 360, so the 16 variants get 16 different hues: variant 1 has
    // hue 37, variant 10 has 370 % 360 = 10.
    image.fill(QColor::fromHsv((variant * 37) % 360, 90, 220));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((variant * 53) % 360, 120, 120));
    // The oval moves down by 0 to 7 pixels with the variant, so its lower edge is at most 16 + 7 +
    // 56 = 79, well inside the 128 rows.
    painter.drawEllipse(QRectF(24, 16 + variant % 8, 48, 56));
    // The painter has to let go of the image before it is saved.
    painter.end();
    return image.save(path, "JPEG", 80);
}

// The generated tree, made once per run in the databases folder.
QString makeTree(const QString& folder, int persons, QString* error)
{
    // Returns the path of the finished package, or an empty string with the reason in *error. The
    // pictures come first because the GEDCOM file names them, then the GEDCOM file, then the
    // package it is imported into.
    QDir().mkpath(folder);
    QStringList pictures;
    for (int i = 0; i < 16; ++i) {
        const QString name = QStringLiteral("portrait-%1.jpg").arg(i);
        if (!writePortrait(QDir(folder).filePath(name), i)) {
            *error = QStringLiteral("cannot write the portraits in %1").arg(folder);
            return QString();
        }
        // Names without a folder: the pictures lie beside the GEDCOM file that refers to them.
        pictures.append(name);
    }
    const QString gedcom = QDir(folder).filePath(QStringLiteral("Soak Tree.ged"));
    if (GedcomBench::writeSyntheticFile(gedcom, persons, pictures) < 0) {
        *error = QStringLiteral("cannot write %1").arg(gedcom);
        return QString();
    }
    const QString package = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL()).filePath(QStringLiteral("Soak Tree.qvzpkg"));
    QDir().mkpath(QFileInfo(package).absolutePath());
    Platform::Error failure;
    std::unique_ptr<StagedPackage> staged = StagedPackage::create(package, &failure);
    // From here on one variable, failure, steers the rest: each stage runs when it is still null
    // and puts its own error there. When no staged package was made, create must have filled it,
    // since the import block tests failure alone before it uses the controller.
    CoreDataPackageController* controller = staged ? staged->packageController() : nullptr;
    if (controller) failure = controller->open();
    if (failure.isNull()) {
        Platform::ManagedObjectContext* context = controller->managedObjectContext();
        // No undo actions are recorded for the import, which would otherwise keep an action for
        // each change of thousands of new objects.
        context->setUndoManager(nullptr);
        GedcomImporter importer(*context);
        importer.setSaveWhileImporting(true);
        importer.setShouldImportMedia(true);
        failure = importer.importFileAtPath(gedcom);
        if (failure.isNull()) {
            // The labels are added after the import has succeeded and reach the store with the
            // save that follows.
            ContextAdditions::addStandardLabels(*context);
            failure = controller->save();
        }
    }
    // Finishes the package after a clean import and save; after a failure the staged one is
    // discarded instead. An error of finish itself also ends in the empty return below.
    if (failure.isNull() && staged) failure = staged->finish();
    else if (staged) staged->discard();
    if (!failure.isNull()) {
        *error = failure.localizedDescription();
        return QString();
    }
    return package;
}

// Every stored attribute and to-one relationship of the objects that are
// loaded, and the number of objects of each entity: what an undo must bring
// back.
struct Fingerprint {
    // Position i in the vector belongs to property i of the object's entity. Properties that are
    // left out of the comparison still append a 0, so positions stay aligned and compare can name
    // the property that differs.
    QHash<qint64, QVector<size_t>> values; // per object, one hash per property
    QHash<QString, qint64> counts;
};

// Reduces a value to a number that two fingerprints can compare. Managed objects count by their
// ID, other objects by their address, and a missing value is 0.
size_t hashOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return 0;
    if (const Platform::Object* object = Platform::objectFromVariant(value)) {
        const auto* managed = dynamic_cast<const Platform::ManagedObject*>(object);
        return managed ? size_t(managed->objectID()) : size_t(quintptr(object));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        size_t seed = 0;
        // The order of the elements matters: hashes a, b give a * 31 + b, while b, a give b * 31 +
        // a. An empty list gives 0, like a missing value.
        for (const QVariant& v : value.toList()) seed = seed * 31 + hashOf(v);
        return seed;
    }
    // The type is mixed in so that the text "1" and the number 1, which read the same as strings,
    // still differ.
    return qHash(value.toString()) ^ size_t(value.typeId());
}

// Counts come from the store's entities, values from the objects registered in the context. The
// cost of the values therefore follows what the window has loaded and not the size of the whole
// tree.
Fingerprint fingerprint(Platform::ManagedObjectContext* context)
{
    Fingerprint f;
    for (const Platform::EntityDescription* entity : context->model()->concreteEntities()) {
        Platform::FetchRequest request(entity->name());
        // Counts an object under its own entity alone; with subentities included it would be
        // counted again under each parent entity.
        request.includesSubentities = false;
        f.counts.insert(entity->name(), context->countForFetchRequest(request));
    }
    for (const Platform::ManagedObjectRef& object : context->registeredObjects()) {
        // Reading a property of a fault would load it, and taking the fingerprint would then
        // change what is registered and slow the run.
        if (!object || object->isFault() || object->isDeleted()) continue;
        QVector<size_t> hashes;
        for (const Platform::EntityDescription::Property& p : object->entity()->properties()) {
            if (p.attribute) {
                // The change date follows every change of a record, an undo
                // included (an undone change is a change of the record too).
                const bool stamp = p.attribute->name == QLatin1String("changeDate");
                hashes.append(stamp ? 0 : hashOf(object->primitiveValueForKey(p.attribute->name)));
            } else if (p.relationship && !p.relationship->toMany) {
                // The target counts by its ID, with 0 for none, so a change inside the target
                // shows at the target and not here as well.
                const Platform::ManagedObjectRef target = object->objectForKey(p.relationship->name);
                hashes.append(target ? size_t(target->objectID()) : 0);
            } else {
                // A to-many relationship shows in the to-one side of its
                // members; reading every list would load them all.
                hashes.append(0);
            }
        }
        f.values.insert(object->objectID(), hashes);
    }
    return f;
}

// What differs between a fingerprint and a later one, for the objects both
// hold; empty when nothing does.
QString compare(Platform::ManagedObjectContext* context, const Fingerprint& before, const Fingerprint& after)
{
    // Counts go first because a lost or surplus object explains more than a differing property. A
    // message reads, for example, "19999 objects of X instead of 20000".
    for (auto it = before.counts.constBegin(); it != before.counts.constEnd(); ++it)
        if (after.counts.value(it.key()) != it.value())
            return QStringLiteral("%1 objects of %2 instead of %3").arg(after.counts.value(it.key())).arg(it.key()).arg(it.value());
    for (auto it = before.values.constBegin(); it != before.values.constEnd(); ++it) {
        const auto now = after.values.constFind(it.key());
        // An object without values in the later fingerprint may simply have been turned back into
        // a fault, so its absence is no difference. A real deletion shows in the counts above.
        if (now == after.values.constEnd() || *now == it.value()) continue;
        const Platform::ManagedObjectRef object = context->objectWithID(it.key());
        const auto& properties = object->entity()->properties();
        for (int i = 0; i < it.value().size() && i < now->size(); ++i)
            if (it.value().at(i) != now->at(i)) {
                // The index leads back to the property, as both vectors were filled in the order
                // of this list. The first difference ends the search.
                const auto& p = properties.at(i);
                return QStringLiteral("%1 %2 differs").arg(object->description(), p.attribute ? p.attribute->name : p.relationship->name);
            }
    }
    return QString();
}

// One soak run. run() makes and opens the tree and calls runStep() in a loop; a step picks an
// action, notes it, performs it, lets the window settle and checks the objects that changed. The
// notification observer collects those in changed_, and checkChanged() empties it. The actions
// take their choices from random_, so a seed repeats its run as long as the window offers the same
// choices.
class Soak {
public:
    Soak(quint64 seed, int persons, bool verbose) : seed_(seed), persons_(persons), verbose_(verbose), random_(seed) {}

    // Returns the exit status: 0 without faults, 1 with faults, 2 when the tree could not be made
    // or first opened.
    int run(int steps)
    {
        QElapsedTimer clock;
        clock.start();
        QString error;
        treePath_ = makeTree(input_.filePath(QStringLiteral("input")), persons_, &error);
        if (treePath_.isEmpty()) {
            std::fprintf(stderr, "soak-app: the tree could not be made: %s\n", qPrintable(error));
            return 2;
        }
        app_ = std::make_unique<AppDriver::Application>();
        // Menus that open without a chosen item (pop-ups of the sheets) pick
        // one at random, or none.
        AppDriver::setMenuPicker([this](const QStringList& titles) {
            // One menu in five is closed without a choice. For an empty menu the test stops before
            // chance(), so no random number is used up.
            return titles.isEmpty() || chance(0.2) ? QString() : titles.at(pick(int(titles.size())));
        });
        if (!openTree()) return 2;
        int step = 1;
        // Gives up at 25 faults, since a tree that is once broken tends to fail again at each
        // later step.
        for (; step <= steps && faults_ < 25; ++step) {
            step_ = step;
            QElapsedTimer stepClock;
            stepClock.start();
            runStep();
            if (verbose_) std::fprintf(stderr, "%d: %s (%lld ms)\n", step, qPrintable(action_), (long long)stepClock.elapsed());
            action_.clear();
            // The steps check just what they changed; this looks at the whole tree, which is too
            // slow to do each time. With 5000 steps it happens at most 20 times.
            if (document_ && step % 250 == 0) checkAll();
        }
        app_.reset();
        // The picker captures this, so it must be gone before the Soak object is.
        AppDriver::setMenuPicker({});
        changed_.clear();
        // The loop leaves step one past the last step run: --steps 100 without an early stop ends
        // at 101 and prints 100.
        std::printf("steps: %d\nseed: %llu\nfaults: %d\nseconds: %.1f\n", step - 1, (unsigned long long)seed_, faults_,
                    clock.elapsed() / 1000.0);
        if (faults_) std::printf("first-failing-seed: %llu\nfirst-failing-step: %d\n", (unsigned long long)seed_, firstFailingStep_);
        std::fflush(stdout);
        return faults_ ? 1 : 0;
    }

private:
    // Used for the first opening and for each reopening. It renews what depends on the open
    // document: the pointer, the windows to keep and the observation of changes.
    bool openTree()
    {
        QString error;
        document_ = app_->openTree(treePath_, &error);
        if (!document_) {
            std::fprintf(stderr, "soak-app: the tree did not open: %s\n", qPrintable(error));
            return false;
        }
        // Taken right after opening, before a step has brought up a popover or sheet. dismissAll()
        // is later given this list, so that closing what is open spares the tree's own windows.
        keep_ = AppDriver::snapshot(document_, false).windows;
        observeChanges();
        return true;
    }

    void observeChanges()
    {
        // One observation, owned by the soak's own object: what changed is
        // checked after the step.
        if (!changeOwner_) changeOwner_ = std::make_unique<QObject>();
        // openTree() comes here again after each reopening. Without the removal the observations
        // would add up and each change would be recorded several times.
        Platform::NotificationCenter::defaultCenter().removeObserver(changeOwner_.get());
        Platform::NotificationCenter::defaultCenter().addObserver(
            changeOwner_.get(), Platform::ManagedObjectContextObjectsDidChangeNotification, QVariant(),
            [this](const Platform::Notification& n) {
                // Deleted objects are left out, as checkChanged() would skip them anyway. An
                // object changed twice in a step is listed twice.
                for (const QString& key : {Platform::InsertedObjectsKey, Platform::UpdatedObjectsKey})
                    for (const QVariant& v : n.userInfo.value(key).toList())
                        if (auto* o = Platform::objectFromVariant<Platform::ManagedObject>(v)) changed_.append(Platform::ManagedObjectRef(o));
            });
    }

    // A number from 0 to n - 1, so pick(16) gives 0 to 15. For n of 0 or less it returns 0, which
    // is no valid index into an empty list: callers test for that first. The standard leaves the
    // distribution's algorithm open, so a seed repeats its choices with the same standard library.
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    // Called before the action is carried out, so that a crash inside it is reported under its
    // name. A step may note several actions; deathNote holds the latest and action_ joins them for
    // --verbose.
    void note(const QString& action)
    {
        // The text is cut to 400 characters, and snprintf keeps the whole line within the buffer
        // even when characters take several bytes.
        std::snprintf(deathNote, sizeof deathNote, "soak-app: fault at seed %llu, step %d: %s\n", (unsigned long long)seed_, step_,
                      qPrintable(action.left(400)));
        action_ = action_.isEmpty() ? action : action_ + QStringLiteral("; ") + action;
    }

    void fault(const QString& what)
    {
        ++faults_;
        // Steps count from 1, so 0 means that no fault has been recorded yet.
        if (!firstFailingStep_) firstFailingStep_ = step_;
        std::fprintf(stderr, "soak-app: seed %llu, step %d: %s\n", (unsigned long long)seed_, step_, qPrintable(what));
    }

    // One step. With no tree open, reopening it is the whole step; otherwise the answers to
    // possible questions are laid out first, because a question may come up in the middle of the
    // action.
    void runStep()
    {
        // document_ is a QPointer and turns null by itself when an action closes the tree.
        if (!document_) {
            note(QStringLiteral("reopen the tree"));
            if (!openTree()) fault(QStringLiteral("the tree did not open again"));
            return;
        }
        // Alerts: delete questions are answered "Delete" half of the time.
        Platform::ScriptedAnswerer* answerer = Platform::ScriptedAnswerer::current();
        // Cleared here and again after the action, so that an answer nobody asked for does not
        // reach a question of a later step.
        answerer->reset();
        if (chance(0.5)) answerer->expectAlert(Platform::AlertFirstButtonReturn);
        // Open panels (adding media, say) are given a portrait half of the time.
        if (chance(0.5)) answerer->expectOpenPanel({QDir(input_.filePath(QStringLiteral("input"))).filePath(QStringLiteral("portrait-3.jpg"))});
        // The thresholds are cumulative, and the distance to the one before is the share in
        // percent: clickRow has 28 - 12 = 16, closeAndReopen has the single value 99. Changing one
        // share means moving the thresholds after it.
        const int kind = pick(100);
        if (kind < 12) switchFunction();
        else if (kind < 28) clickRow();
        else if (kind < 44) pressButton();
        else if (kind < 54) clickControl();
        else if (kind < 58) clickInPane();
        else if (kind < 65) typeIntoField();
        else if (kind < 70) dismiss();
        else if (kind < 76) undoOrRedo();
        else if (kind < 87) undoReturnsToTheStateBefore();
        else if (kind < 91) save();
        else if (kind < 95) optionOfWidget();
        else if (kind < 99) mapsSlideshow();
        else closeAndReopen();
        // Lets delayed work run, so that change notifications have arrived before changed_ is
        // checked.
        AppDriver::settle(0.2);
        answerer->reset();
        checkChanged();
    }

    void switchFunction()
    {
        const QList<AppDriver::Function> functions = AppDriver::functions(document_);
        if (functions.isEmpty()) return;
        const AppDriver::Function& f = functions.at(pick(int(functions.size())));
        note(QStringLiteral("choose the function %1").arg(f.identifier));
        AppDriver::selectFunction(document_, f.identifier);
    }

    void clickRow()
    {
        const QList<QAbstractItemView*> lists = AppDriver::visibleLists(document_);
        if (lists.isEmpty()) return;
        QAbstractItemView* list = lists.at(pick(int(lists.size())));
        const int rows = AppDriver::rowCount(list);
        // An empty list ends the step without a note or a click.
        if (rows <= 0) return;
        const int row = pick(rows);
        const int clicks = chance(0.15) ? 2 : 1;
        note(QStringLiteral("click row %1 of %2 %3 times").arg(row).arg(AppDriver::describeList(list)).arg(clicks));
        AppDriver::clickRow(list, row, clicks);
    }

    void pressButton()
    {
        const QList<ButtonBarButton*> buttons = AppDriver::bottomBarButtons(document_);
        if (buttons.isEmpty()) return;
        ButtonBarButton* button = buttons.at(pick(int(buttons.size())));
        QString choice;
        if (AppDriver::isPopUpButton(button)) {
            const QStringList titles = AppDriver::menuItemTitles(button);
            if (titles.isEmpty()) return;
            choice = titles.at(pick(int(titles.size())));
            // Asking for the menu's titles can rebuild the bar. The pointer is therefore looked up
            // in a fresh list, which compares addresses without touching the button, before it is
            // used again.
            const QList<ButtonBarButton*> again = AppDriver::bottomBarButtons(document_);
            if (!again.contains(button)) return;
        }
        note(QStringLiteral("press %1%2").arg(AppDriver::describeButton(button), choice.isEmpty() ? QString() : QStringLiteral(" → ") + choice));
        AppDriver::press(button, choice);
    }

    // A button, pop-up or image button anywhere in the window: the sheet's
    // sections (adding events, names, sources, media), the title, the bars.
    void clickControl()
    {
        const QList<QWidget*> controls = AppDriver::visibleControls(document_);
        if (controls.isEmpty()) return;
        QWidget* control = controls.at(pick(int(controls.size())));
        QString name = control->toolTip();
        // A Platform::Button is named by its title in the log, another control by its tool tip.
        if (auto* button = qobject_cast<Platform::Button*>(control)) name = button->title();
        note(QStringLiteral("click the %1 \"%2\"").arg(QString::fromLatin1(control->metaObject()->className()), name));
        AppDriver::click(control);
    }

    // A click, sometimes a double click, at a random point of the pane:
    // boxes of the tree (its quick editors), charts, pins of the map.
    void clickInPane()
    {
        PathPaneContainerController* controller = document_->pathPaneContainerController();
        QWidget* pane = controller ? controller->viewForCurrentPane() : nullptr;
        if (!pane || !pane->isVisible() || pane->width() < 2 || pane->height() < 2) return;
        // Choosing the child by a random point makes large children likelier than small ones. The
        // second point, below, is in the child's own coordinates, as clickAt() is given the child.
        QWidget* target = pane->childAt(QPoint(pick(pane->width()), pick(pane->height())));
        if (!target) target = pane;
        // The lower bound of 1 keeps pick() in range for a widget without width or height.
        const QPoint point(pick(std::max(1, target->width())), pick(std::max(1, target->height())));
        const int clicks = chance(0.3) ? 2 : 1;
        note(QStringLiteral("click %1 times at (%2, %3) of a %4").arg(clicks).arg(point.x()).arg(point.y())
                 .arg(QString::fromLatin1(target->metaObject()->className())));
        AppDriver::clickAt(target, point, clicks);
    }

    QString randomText()
    {
        // Beside ordinary names, dates and places there are inputs that tend to break things: an
        // empty text, a day that does not exist, letters outside ASCII, an overlong text, and SQL
        // and format characters that must be stored as plain text.
        static const QStringList samples = {
            QStringLiteral("Ingrid"), QStringLiteral("Berg"), QStringLiteral("12 MAY 1890"), QStringLiteral("ABT 1850"),
            QStringLiteral("Uppsala, Sweden"), QStringLiteral("Colleville-sur-Mer, France"), QStringLiteral(""),
            QStringLiteral("Å ä ö ß ẞ"), QStringLiteral("BET 1700 AND 1710"), QStringLiteral("31 FEB 1900"),
            QStringLiteral("a very long text that goes on and on past the width of any field in the sheet"),
            QStringLiteral("'; DROP TABLE e_Person; --"), QStringLiteral("%@ %d %s"),
        };
        return samples.at(pick(int(samples.size())));
    }

    void typeIntoField()
    {
        const QList<QWidget*> fields = AppDriver::visibleTextFields(document_);
        if (fields.isEmpty()) return;
        QWidget* field = fields.at(pick(int(fields.size())));
        const QString text = randomText();
        // Return in 60 % of the cases, Tab in 20 % and neither in the remaining 20 %, which leaves
        // the edit open for the next step to run into.
        const int end = chance(0.6) ? Qt::Key_Return : (chance(0.5) ? Qt::Key_Tab : 0);
        note(QStringLiteral("type \"%1\" into a %2").arg(text, QString::fromLatin1(field->metaObject()->className())));
        AppDriver::typeInto(field, text, end);
    }

    void dismiss()
    {
        note(QStringLiteral("close what is open"));
        AppDriver::dismissAll(document_, keep_);
    }

    void undoOrRedo()
    {
        Platform::UndoManager* undo = document_->undoManager();
        if (!undo) return;
        // chance() stands first, so a random number is drawn whether or not there is something to
        // redo. Without a redo the step falls back to undo.
        const bool redo = chance(0.4) && undo->canRedo();
        note(redo ? QStringLiteral("redo") : QStringLiteral("undo"));
        if (redo) undo->redo();
        else if (undo->canUndo()) undo->undo();
    }

    // A change through the window, then undo: the loaded objects and the
    // counts are what they were; redo brings the change back.
    void undoReturnsToTheStateBefore()
    {
        Platform::UndoManager* undo = document_->undoManager();
        Platform::ManagedObjectContext* context = document_->managedObjectContext();
        if (!undo || !context) return;
        // Leaves before the costly fingerprint when there is nothing to type into or press.
        if (AppDriver::visibleTextFields(document_).isEmpty() && AppDriver::bottomBarButtons(document_).isEmpty()) return;
        AppDriver::settle(0.1); // the automatic group of what came before closes
        const Fingerprint before = fingerprint(context);
        // Read after the settling above, so that the difference taken later counts just the groups
        // of the change made here.
        const int undoBefore = undo->undoCount();
        if (chance(0.5)) typeIntoField();
        else pressButton();
        AppDriver::dismissAll(document_, keep_);
        AppDriver::settle(0.2);
        // Every group the change opened, undone; edits still open in a field
        // end first.
        const int added = undo->undoCount() - undoBefore;
        // The chosen action often changes nothing, for example a button that opens a popover; then
        // there is nothing to undo.
        if (added <= 0 || !document_) return;
        note(QStringLiteral("undo %1 changes and compare").arg(added));
        for (int i = 0; i < added && undo->canUndo(); ++i) undo->undo();
        AppDriver::settle(0.2);
        const QString difference = compare(context, before, fingerprint(context));
        if (!difference.isEmpty()) fault(QStringLiteral("undo did not return to the state before: ") + difference);
        // Brings the change back, so later steps work on a tree that keeps growing and changing.
        // The redone state is not compared; the objects it touches go through the relation check
        // at the end of the step.
        for (int i = 0; i < added && undo->canRedo(); ++i) undo->redo();
    }

    void save()
    {
        note(QStringLiteral("save"));
        // A refusal to save counts as a fault only when changes are left over; with nothing to
        // save it is no failure.
        if (!document_->saveDocument() && document_->managedObjectContext()->hasChanges()) fault(QStringLiteral("the tree could not be saved"));
    }

    // A check box or pop-up of the widget on top (chart options and the like).
    void optionOfWidget()
    {
        BaseFloatingWidget* widget = BaseFloatingWidget::currentTopmostWidget();
        if (!widget) {
            // Often no widget is open, and pressing a button, which may open one, keeps the step
            // from going to waste.
            pressButton();
            return;
        }
        const QList<Platform::Button*> buttons = widget->findChildren<Platform::Button*>();
        QList<Platform::Button*> shown;
        // Hidden and disabled buttons are passed over, as a user could not click them.
        for (Platform::Button* b : buttons)
            if (b->isVisible() && b->isEnabled()) shown.append(b);
        if (shown.isEmpty()) return;
        Platform::Button* button = shown.at(pick(int(shown.size())));
        note(QStringLiteral("click \"%1\" in %2").arg(button->title(), QString::fromLatin1(widget->metaObject()->className())));
        AppDriver::click(button);
    }

    void mapsSlideshow()
    {
        note(QStringLiteral("play the maps' slideshow"));
        if (!AppDriver::selectFunction(document_, QStringLiteral("MapsDiagram"))) return;
        for (ButtonBarButton* button : AppDriver::bottomBarButtons(document_))
            if (button->action() == QLatin1String("toggleSlideshow:")) {
                AppDriver::press(button);
                AppDriver::settle(3); // a few frames
                // The bar may have been rebuilt while the slideshow ran, so the button is looked
                // for again before the second press, which stops the show. The break then ends the
                // walk over the older list.
                const QList<ButtonBarButton*> now = AppDriver::bottomBarButtons(document_);
                if (now.contains(button)) AppDriver::press(button);
                break;
            }
    }

    void closeAndReopen()
    {
        note(QStringLiteral("close the tree and open it again"));
        // The tree that is opened again comes from the file, so the work of earlier steps has to
        // be in it.
        if (document_->managedObjectContext()->hasChanges()) document_->saveDocument();
        // These references belong to the context that closeAll() takes down, so they are released
        // first.
        changed_.clear();
        app_->closeAll();
        document_ = nullptr;
        if (!openTree()) fault(QStringLiteral("the tree did not open again"));
    }

    void checkChanged()
    {
        if (!document_) return;
        Platform::ManagedObjectContext* context = document_->managedObjectContext();
        // Empties changed_ before the checks; changes that the checks themselves cause go to the
        // next step's list.
        const QList<Platform::ManagedObjectRef> changed = std::exchange(changed_, {});
        for (const Platform::ManagedObjectRef& object : changed) {
            // The observation names no sender, so objects of other contexts can be in the list, as
            // can objects deleted after they were recorded.
            if (!object || object->isDeleted() || object->managedObjectContext() != context) continue;
            const QString broken = AppDriver::checkRelationsOf(context, object.get());
            if (!broken.isEmpty()) {
                fault(broken);
                // One fault per step is enough: a broken relation usually shows at several of the
                // objects involved.
                return;
            }
        }
    }

    void checkAll()
    {
        const QString broken = AppDriver::checkRelations(document_->managedObjectContext());
        if (!broken.isEmpty()) fault(broken);
    }

    quint64 seed_;
    int persons_;
    bool verbose_;
    std::mt19937_64 random_;
    // Holds the GEDCOM file and the portraits and is removed with this object. The package lies in
    // the databases folder instead. Declared before app_, it is destroyed after it.
    QTemporaryDir input_{QDir::tempPath() + QStringLiteral("/orvanta-soak-XXXXXX")};
    std::unique_ptr<AppDriver::Application> app_;
    QPointer<MyDocument> document_;
    QString treePath_;
    QList<QPointer<QWidget>> keep_;
    std::unique_ptr<QObject> changeOwner_;
    QList<Platform::ManagedObjectRef> changed_;
    int step_ = 0;
    QString action_;
    int faults_ = 0;
    int firstFailingStep_ = 0;
};

} // namespace SoakApp

int main(int argc, char** argv)
{
    int steps = 5000;
    int persons = 20000;
    bool verbose = false;
    // Differs from run to run; it is printed at the start, so a failing run can be repeated with
    // --seed.
    quint64 seed = quint64(std::random_device{}()) << 16 ^ quint64(::getpid());
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // An option in last place without its value falls through to the usage text and exit
        // status 2.
        const bool hasValue = i + 1 < argc;
        // atoi gives 0 for text that is no number. Zero steps are allowed: the run then just makes
        // and opens the tree.
        if (a == "--steps" && hasValue) steps = std::max(0, atoi(argv[++i]));
        else if (a == "--seed" && hasValue) seed = strtoull(argv[++i], nullptr, 10);
        else if (a == "--persons" && hasValue) persons = std::max(10, atoi(argv[++i]));
        else if (a == "--verbose") verbose = true;
        else {
            std::fprintf(stderr, "usage: soak-app [--steps N] [--seed S] [--persons N] [--verbose]\n");
            return 2;
        }
    }
    SoakApp::installDeathNotes();
    // The platform is read when QApplication is constructed, so this and the settings below come
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // Flags set by the caller win over these.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --proxy-server=127.0.0.1:9");
    // Needs no graphics card. The choice must be made before the first Qt Quick window exists, and
    // the attribute below before the application object.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Testing::prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    Testing::installHarness();
    AppDriver::registerApplicationClasses();
    AppDriver::answerEverythingQuietly();
    std::fprintf(stderr, "soak-app: seed %llu, %d steps on %d persons\n", (unsigned long long)seed, steps, persons);
    SoakApp::Soak soak(seed, persons, verbose);
    return soak.run(steps);
}
