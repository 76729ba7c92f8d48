/*
 * Keeps option values by key and passes them between an options object and a saving delegate.
 * Writes go to the local map first and then outwards, reads try the map, the delegate and the
 * object in that order. After tearDown the map alone still answers.
 */
#include "OrvantaCore/Services/BaseOptionsController.h"

BaseOptionsPresenter::BaseOptionsPresenter(BaseOptionsController* optionsController, QObject* parent)
    : QObject(parent), optionsController_(optionsController)
{
}

BaseOptionsController::BaseOptionsController(const QVariant& optionsObject, QObject* parent)
    : QObject(parent), optionsObject_(optionsObject)
{
}

BaseOptionsController::~BaseOptionsController()
{
    delete presenter_.data();
}

void BaseOptionsController::setOptionsSavingDelegate(QObject* delegate)
{
    // The cross-cast checks that the object really implements the protocol, and null or any other
    // object clears the delegate.
    delegate_ = dynamic_cast<OptionsSavingDelegateProtocol*>(delegate) ? delegate : nullptr;
}

OptionsSavingDelegateProtocol* BaseOptionsController::savingDelegate() const
{
    return dynamic_cast<OptionsSavingDelegateProtocol*>(delegate_.data());
}

void BaseOptionsController::setOptionsPresenter(BaseOptionsPresenter* presenter)
{
    if (presenter_ == presenter) return;
    // The new presenter is stored before the old one is deleted, so code run by that deletion
    // already finds the new one.
    BaseOptionsPresenter* old = presenter_;
    presenter_ = presenter;
    delete old;
}

void BaseOptionsController::tearDown()
{
    tornDown_ = true;
    setOptionsPresenter(nullptr);
    delegate_ = nullptr;
    optionsObject_ = QVariant();
}

QVariant BaseOptionsController::valueForUndefinedKey(const QString& key) const
{
    auto it = values_.constFind(key);
    if (it != values_.constEnd()) return it.value();
    if (OptionsSavingDelegateProtocol* delegate = savingDelegate()) {
        const QVariant stored = delegate->loadValueForKey(key);
        // An invalid QVariant means nothing is stored, so the options object is asked next.
        if (stored.isValid()) return stored;
    }
    if (const Platform::KeyValueCoding* object = Platform::kvcFromVariant(optionsObject_)) return object->valueForKey(key);
    return {};
}

void BaseOptionsController::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // Kept before the tear-down check, so a late write can still be read back.
    values_.insert(key, value);
    if (tornDown_) return;
    if (Platform::KeyValueCoding* object = Platform::kvcFromVariant(optionsObject_)) object->setValueForKey(value, key);
    if (OptionsSavingDelegateProtocol* delegate = savingDelegate()) {
        delegate->saveValue(value, key);
        // The delegate may have been torn down by its own answer.
        if (OptionsSavingDelegateProtocol* still = savingDelegate()) still->optionsDidChange();
    }
}
