/*
 * Maps each method to its HTTP name; a value outside the enumerators, possible only through a
 * cast, gives "GET".
 */
#include "platform/web/WebRequest.h"

namespace skid {

std::string_view WebMethodName(WebMethod method) {
    switch (method) {
        case WebMethod::GET:
            return "GET";
        case WebMethod::POST:
            return "POST";
        case WebMethod::PUT:
            return "PUT";
        case WebMethod::DELETE:
            return "DELETE";
    }
    return "GET";
}

}  // namespace skid
