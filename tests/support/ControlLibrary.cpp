/*
 * Loads a control library with dlopen, looks up its four entry points by name and calls them in
 * the order a host would: register, make a control for each ProgID, unregister, unload. Between
 * the calls it asks the com:: lookups what registration left behind. The checks for one ProgID
 * rely on registration having run, and the library must stay loaded until the controls made from
 * it are deleted, because their code lives in it.
 */
#include "tests/support/ControlLibrary.h"

#include "platform/com/ComServer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

struct Exports {
    using Plain = com::HRESULT (*)();
    using GetClassObject = com::HRESULT (*)(const char *, const char *, void **);
    Plain canUnloadNow = nullptr;
    GetClassObject getClassObject = nullptr;
    Plain registerServer = nullptr;
    Plain unregisterServer = nullptr;
};

// dlsym gives null for a name the library does not export, so the caller tests all four pointers
// before it calls through one.
Exports exportsOf(void *handle) {
    return {reinterpret_cast<Exports::Plain>(dlsym(handle, "DllCanUnloadNow")),
            reinterpret_cast<Exports::GetClassObject>(dlsym(handle, "DllGetClassObject")),
            reinterpret_cast<Exports::Plain>(dlsym(handle, "DllRegisterServer")),
            reinterpret_cast<Exports::Plain>(dlsym(handle, "DllUnregisterServer"))};
}

void expectControlMade(const Exports &exports, const QString &libraryFile, const QString &progId) {
    SCOPED_TRACE(progId.toStdString());
    const QString classId = com::registeredClassId(progId);
    ASSERT_FALSE(classId.isEmpty());
    EXPECT_EQ(com::registeredLibrary(classId), libraryFile);
    const QByteArray id = classId.toLatin1();
    void *object = nullptr;
    // Asks a registered class for an interface it lacks, so this refusal is about the interface;
    // the caller tests the refusal of an unknown class separately.
    EXPECT_EQ(exports.getClassObject(id.constData(), "IUnknownThing", &object), com::E_NOINTERFACE);
    ASSERT_EQ(exports.getClassObject(id.constData(), com::ClassFactoryInterface, &object),
              com::S_OK);
    // The class object alone must not keep the library busy; the living control below must.
    EXPECT_EQ(exports.canUnloadNow(), com::S_OK);
    com::Dispatch *control = static_cast<com::ClassFactory *>(object)->createInstance();
    ASSERT_TRUE(control);
    const QString className = QString::fromLatin1(control->object()->metaObject()->className());
    // section takes everything after the first dot, so "Lib.Dial" needs a class name ending in
    // "Dial", and endsWith leaves room for a namespace before it.
    EXPECT_TRUE(className.endsWith(progId.section('.', 1))) << className.toStdString();
    EXPECT_EQ(exports.canUnloadNow(), com::S_FALSE);
    delete control->object();
    EXPECT_EQ(exports.canUnloadNow(), com::S_OK);
}

} // namespace

void expectRegistrationRoundTrip(const QString &libraryFile, const QStringList &progIds) {
    void *handle = dlopen(libraryFile.toLocal8Bit().constData(), RTLD_NOW);
    // RTLD_NOW resolves undefined functions at load, so a missing one fails here with dlerror's
    // text and not in the middle of a later call.
    ASSERT_TRUE(handle) << dlerror();
    const Exports exports = exportsOf(handle);
    ASSERT_TRUE(exports.canUnloadNow && exports.getClassObject && exports.registerServer &&
                exports.unregisterServer);
    ASSERT_EQ(exports.registerServer(), com::S_OK);
    void *object = nullptr;
    EXPECT_EQ(exports.getClassObject("{00000000-0000-0000-0000-000000000000}",
                                     com::ClassFactoryInterface, &object),
              com::CLASS_E_CLASSNOTAVAILABLE);
    // A failed ASSERT inside the helper ends only that call: the other ProgIDs are still tried and
    // the library is still unregistered.
    for (const QString &progId : progIds)
        expectControlMade(exports, libraryFile, progId);
    EXPECT_EQ(exports.unregisterServer(), com::S_OK);
    for (const QString &progId : progIds)
        EXPECT_TRUE(com::registeredClassId(progId).isEmpty()) << progId.toStdString();
    dlclose(handle);
}

} // namespace testing_support
