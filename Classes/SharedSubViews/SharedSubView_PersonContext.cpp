/*
 * Puts a person context tree into a pane and carries clicks back to that pane. Set-up builds the
 * tree view, setPerson hands it the root to draw around, and a click returns through
 * didClickOnPerson to the pane. The current person is not stored here: person() reads it back from
 * the tree view's root. Set-up has to come before setPerson, which until then drops the person
 * without remembering it.
 */
#include "Classes/SharedSubViews/SharedSubView_PersonContext.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "OrvantaCore/Model/Person.h"

using namespace Platform;

SharedSubView_PersonContext::SharedSubView_PersonContext(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

// The guarded pointer is null when the view was destroyed first, so either may go before the
// other.
SharedSubView_PersonContext::~SharedSubView_PersonContext()
{
    // The view may outlive this controller until its wrapper goes.
    if (personContextView_) personContextView_->setDelegate(nullptr);
}

void SharedSubView_PersonContext::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // A content view of our own, so that the base loads no nib.
    auto* content = new View(QRectF(0, 0, 200, 200));
    content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    content->setAutoresizesSubviews(true);
    setContentView(content);
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);

    auto* view = new PersonContextView(content->bounds());
    view->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    view->setDelegate(this);
    content->addSubview(view);
    personContextView_ = view;
}

void SharedSubView_PersonContext::setPerson(Person* person)
{
    if (personContextView_) personContextView_->generateForRootPerson(person);
}

Person* SharedSubView_PersonContext::person() const
{
    if (!personContextView_) return nullptr;
    auto* root = dynamic_cast<PersonContextViewLocalPerson*>(personContextView_->rootPerson());
    return root ? root->person() : nullptr;
}

void SharedSubView_PersonContext::didClickOnPerson(PersonContextViewPerson* element)
{
    auto* local = dynamic_cast<PersonContextViewLocalPerson*>(element);
    if (!local || !local->person()) return;
    // The pane is asked for the protocol at each click; one that does not derive from it hears
    // nothing.
    if (auto* pane = dynamic_cast<SharedSubView_PersonContextProtocol*>(functionPane()))
        pane->sharedSubViewPersonContextViewDidSelectPerson(local->person());
}

#include "moc_SharedSubView_PersonContext.cpp"
