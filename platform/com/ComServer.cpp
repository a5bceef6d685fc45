/*
 * Matches a class id against the library's table of control classes, hands out the factory for it,
 * and writes or erases the settings records that hosts use to find the library. The constructor
 * makes one factory for each class, in the same order, so one index serves both classes_ and
 * factories_. The factories share the library's liveObjects_ count, which rises with each control
 * made and falls when its object is destroyed; canUnloadNow answers from it. A host's lookup runs
 * from ProgID to class id to library file.
 */
#include "platform/com/ComServer.h"

#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

#include <cstring>
#include <dlfcn.h>

namespace com {

namespace {

const QString RegistryApplication = QStringLiteral("COM");
const QString ProgIdSection = QStringLiteral("ProgID");
const QString LibraryKey = QStringLiteral("Library");
const QString ProgIdKey = QStringLiteral("ProgID");
const QString TypeLibraryKey = QStringLiteral("TypeLibrary");

} // namespace

// Holds references to an element of classes_ and to liveObjects_, so the ServerLibrary must
// outlive its factories and classes_ must not change after construction.
class ServerLibrary::Factory : public ClassFactory {
public:
    Factory(const ControlClass &controlClass, int &liveObjects)
        : controlClass_(controlClass)
        , liveObjects_(liveObjects) {}

    Dispatch *createInstance() override {
        Dispatch *control = controlClass_.create();
        if (!control) return nullptr;
        ++liveObjects_;
        // The lambda captures the counter itself and not this, so the connection depends on the
        // library's counter and not on the factory. It fires however the control's object comes to
        // be deleted.
        int &liveObjects = liveObjects_;
        QObject::connect(control->object(), &QObject::destroyed, [&liveObjects] { --liveObjects; });
        return control;
    }

private:
    const ControlClass &controlClass_;
    int &liveObjects_;
};

ServerLibrary::ServerLibrary(const char *typeLibrary, const char *typeLibraryId,
                             std::vector<ControlClass> classes)
    : typeLibrary_(typeLibrary)
    , typeLibraryId_(typeLibraryId)
    , classes_(std::move(classes)) {
    // Loops over the member and not the parameter, which has been moved from; the factories keep
    // references into it.
    for (const auto &controlClass : classes_)
        factories_.push_back(std::make_unique<Factory>(controlClass, liveObjects_));
}

// Defined here because unique_ptr needs the complete Factory to delete it, and the header only
// declares that class.
ServerLibrary::~ServerLibrary() = default;

QString ServerLibrary::progId(const ControlClass &controlClass) const {
    return QString::fromLatin1(typeLibrary_) + QLatin1Char('.') +
           QString::fromLatin1(controlClass.className);
}

HRESULT ServerLibrary::canUnloadNow() const {
    return liveObjects_ == 0 ? S_OK : S_FALSE;
}

HRESULT ServerLibrary::getClassObject(const char *classId, const char *interfaceId,
                                      void **classObject) {
    if (!classObject) return E_POINTER;
    *classObject = nullptr;
    // The result is already null at this point, so a caller sees a null pointer after this and the
    // later failures.
    if (!classId || !interfaceId) return E_POINTER;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        // The hexadecimal letters of a class id may come in either case, while the interface name
        // below must match exactly.
        if (QString::fromLatin1(classes_[i].classId)
                .compare(QString::fromLatin1(classId), Qt::CaseInsensitive) != 0)
            continue;
        if (std::strcmp(interfaceId, ClassFactoryInterface) != 0) return E_NOINTERFACE;
        *classObject = static_cast<ClassFactory *>(factories_[i].get());
        // The library still owns the factory; the host casts the pointer back to ClassFactory and
        // must not delete it.
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerLibrary::registerServer(const QString &libraryFile) const {
    const int failed = basic::resumeNext([&] {
        for (const auto &controlClass : classes_) {
            const QString classId = QString::fromLatin1(controlClass.classId);
            settings::saveSetting(RegistryApplication, ProgIdSection, progId(controlClass),
                                  classId);
            settings::saveSetting(RegistryApplication, classId, ProgIdKey, progId(controlClass));
            settings::saveSetting(RegistryApplication, classId, LibraryKey, libraryFile);
            settings::saveSetting(RegistryApplication, classId, TypeLibraryKey,
                                  QString::fromLatin1(typeLibraryId_));
        }
    });
    return failed == 0 ? S_OK : SELFREG_E_CLASS;
}

HRESULT ServerLibrary::unregisterServer() const {
    const int failed = basic::resumeNext([&] {
        for (const auto &controlClass : classes_) {
            const QString classId = QString::fromLatin1(controlClass.classId);
            // Removes the four entries registerServer writes for a class; a key added there must
            // be added here too.
            settings::deleteSetting(RegistryApplication, ProgIdSection, progId(controlClass));
            for (const QString &key : {ProgIdKey, LibraryKey, TypeLibraryKey})
                settings::deleteSetting(RegistryApplication, classId, key);
        }
    });
    return failed == 0 ? S_OK : SELFREG_E_CLASS;
}

QString libraryFileOf(const void *address) {
    Dl_info info{};
    // dladdr answers 0 when the address lies in no loaded object, which gives an empty name.
    if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

QString registeredClassId(const QString &progId) {
    return settings::getSetting(RegistryApplication, ProgIdSection, progId);
}

QString registeredLibrary(const QString &classId) {
    return settings::getSetting(RegistryApplication, classId, LibraryKey);
}

} // namespace com
