#pragma once

#include <memory>
#include <string>

namespace QNCore {

// A popup a service opened through the screen stack. It closes only through Close(): the service
// decides when, so the back button does not close it.
class IOpenPopUp {
public:
    virtual ~IOpenPopUp() = default;
    // Takes the popup off the screen stack (once; later calls do nothing).
    virtual void Close() = 0;
};

// Opens popups from the templates the UI configuration holds, by name, on behalf of services
// above the UI (the connection gate, the forced upgrade). The core UI implements it and puts what it
// opens on its popup canvas.
class IPopUpOpener {
public:
    virtual ~IPopUpOpener() = default;
    virtual bool HasPopUpTemplate(const std::string& templateName) const = 0;
    // The opened popup, or none when it could not be opened.
    virtual std::unique_ptr<IOpenPopUp> OpenPopUp(const std::string& templateName) = 0;
};

}  // namespace QNCore
