// The registration side of a control library: the four exports every library carries
// (DllCanUnloadNow, DllGetClassObject, DllRegisterServer, DllUnregisterServer), over a table
// of the library's control classes. Registration records, per user in the settings store
// (application "COM"), which library file serves a ProgID and class id; a class object is
// a factory that makes a new control and hands it out by its dispatch interface.
#pragma once

#include "platform/com/Dispatch.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace com {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

// The only interface a class object offers.
constexpr const char *ClassFactoryInterface = "IClassFactory";

class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    // A new control; the caller owns it (deleting object() ends it).
    virtual Dispatch *createInstance() = 0;
};

struct ControlClass {
    const char *className; // "FTPTransfer"
    const char *classId;   // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", fixed once for the class
    Dispatch *(*create)();
};

class ServerLibrary {
public:
    ServerLibrary(const char *typeLibrary, const char *typeLibraryId,
                  std::vector<ControlClass> classes);
    ~ServerLibrary();

    QString progId(const ControlClass &controlClass) const; // "Fenmora.FTPTransfer"

    HRESULT canUnloadNow() const;
    HRESULT getClassObject(const char *classId, const char *interfaceId, void **classObject);
    // libraryFile is where the library was loaded from (libraryFileOf an address in it).
    HRESULT registerServer(const QString &libraryFile) const;
    HRESULT unregisterServer() const;

private:
    class Factory;
    const char *typeLibrary_;
    const char *typeLibraryId_;
    std::vector<ControlClass> classes_;
    std::vector<std::unique_ptr<Factory>> factories_;
    int liveObjects_ = 0;
};

// The file of the shared object holding address.
QString libraryFileOf(const void *address);

// What DllRegisterServer recorded, for hosts that look a class up by its ProgID.
QString registeredClassId(const QString &progId);
QString registeredLibrary(const QString &classId);

} // namespace com

// Defines the four exports of a control library over its ServerLibrary object.
#define MORVANEL_COM_EXPORTS(serverLibrary)                                                        \
    extern "C" __attribute__((visibility("default"))) com::HRESULT DllCanUnloadNow() {             \
        return (serverLibrary).canUnloadNow();                                                     \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) com::HRESULT DllGetClassObject(              \
        const char *classId, const char *interfaceId, void **classObject) {                        \
        return (serverLibrary).getClassObject(classId, interfaceId, classObject);                  \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) com::HRESULT DllRegisterServer() {           \
        return (serverLibrary)                                                                     \
            .registerServer(                                                                       \
                com::libraryFileOf(reinterpret_cast<const void *>(&DllRegisterServer)));           \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) com::HRESULT DllUnregisterServer() {         \
        return (serverLibrary).unregisterServer();                                                 \
    }
