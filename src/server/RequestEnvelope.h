#pragma once

#include "platform/web/WebRequest.h"

#include <optional>
#include <string>

namespace QNServer {

class AuthDetails;
class Request;

// The wire form of one call: the fields every call carries around the exact "request_data" text,
// signed with the player's creation key, as the query of a GET or the JSON body of any other method
// (whose query then holds only the player id).
class RequestEnvelope {
public:
    static constexpr const char* GAME_ID = "zelvoro";
    static constexpr const char* CONTENT_TYPE = "Content-Type";
    static constexpr const char* JSON_CONTENT_TYPE = "application/json";

    // The call for the request, whose requestData.uri already holds its URL without query; none,
    // with the reason in `error`, for a method the client does not know or data the codec cannot
    // write. `signedText` is the "request_data" text the request's kept signature covers: the
    // signature is kept while the text is unchanged (a resend) and made anew when it changed (a new
    // URL), and both are updated here. No time-outs are set.
    static std::optional<skid::WebRequest> Build(Request& request, std::string& signedText,
                                                 const AuthDetails& auth, const std::string& appVersion,
                                                 std::string& error);
};

}  // namespace QNServer
