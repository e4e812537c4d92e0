#include "app/LibraryServicesSetup.h"

#include "account/NotesAccount.h"
#include "coach/NotesStudy.h"

namespace notes {

LibraryServices applicationLibraryServices() {
    LibraryServices services = LibraryServices::installed();
    services.watchStudy = [] { NotesStudy::instance()->watch(); };
    services.refreshAvatar = [] { return NotesAccount::refreshAvatar(); };
    services.signedIn = [] {
        const std::optional<QString>& token = NotesAccount::token();
        return token.has_value() && !token->isEmpty();
    };
    return services;
}

void installLibraryServices() { LibraryServices::install(applicationLibraryServices()); }

}  // namespace notes
