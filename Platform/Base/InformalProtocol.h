#pragma once

#include <QMetaMethod>
#include <QVariant>
#include <QVariantList>

class QObject;

namespace Platform {

// Optional callbacks of delegates, panes and targets (informal protocols):
// a receiver answers one by having a public Q_INVOKABLE method or slot of
// that name taking that many parameters. Whether it answers is a lookup in
// its meta-object; calling converts the arguments to the declared types.
// Calls are direct, on the caller's thread.

// The receiver's public method or slot called name with argumentCount
// parameters; the most derived class's when several classes declare one.
// Invalid for a null receiver or when there is none (signals never count).
QMetaMethod informalMethod(const QObject* receiver, const char* name, int argumentCount);
bool respondsToInformalMethod(const QObject* receiver, const char* name, int argumentCount);

// Calls informalMethod(receiver, name, args.size()) with args converted to
// its parameter types:
// - a QVariant parameter takes the argument as it stands;
// - a QObject pointer parameter of any class takes a QObject pointer of that
//   class or below, and null for an empty argument; an object of another
//   class or a value that is no QObject pointer does not fit;
// - any other parameter takes what QVariant converts the argument to; an
//   argument it cannot convert (an empty one included) does not fit.
// Answers whether the method ran: false, and nothing called, for a null
// receiver, no such method, more than ten arguments or an argument that does
// not fit. *result receives the return value (a QObject pointer of any class
// as QObject*, an invalid QVariant from a void method).
bool callInformalMethod(QObject* receiver, const char* name, const QVariantList& args, QVariant* result = nullptr);

} // namespace Platform
