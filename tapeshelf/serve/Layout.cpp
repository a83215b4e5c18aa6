/*
 * Builds the HTML document around a page's body, and the error page that uses the same frame.
 * RenderPage escapes the title and the pattern but inserts the body as it is, so whoever makes a
 * body must escape the text in it, as ErrorPage does with its message.
 */
#include "tapeshelf/serve/Layout.h"

#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

std::string RenderPage(std::string_view title, std::string_view body, std::string_view pattern) {
  std::string page;
  // The extra 1024 bytes are room for the frame, which spares repeated growth; a longer page still
  // works.
  page.reserve(body.size() + 1024);
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += EscapeHtml(title);
  // The empty data: icon keeps browsers from asking the server for /favicon.ico.
  page += " \u2014 tapeshelf</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"
          "<link rel=\"icon\" href=\"data:,\">\n</head>\n<body>\n"
          "<header class=\"top\"><a class=\"brand\" href=\"/\">tapeshelf</a>\n"
          "<form action=\"/find\" method=\"get\" role=\"search\">"
          "<input type=\"search\" name=\"pattern\" placeholder=\"Find a name: *.txt, \u0434\u043e\u043a*\" "
          "aria-label=\"Name pattern\" value=\"";
  page += EscapeHtml(pattern);
  page += "\"><button type=\"submit\">Find</button></form>\n"
          "<a href=\"/find\">Search options</a></header>\n<main>\n";
  page += body;
  page += "</main>\n</body>\n</html>\n";
  return page;
}

std::string_view StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    // Unlisted codes below 500 read "Bad Request", such as 403, and the others "Server Error",
    // such as 503.
    default: return status < 500 ? "Bad Request" : "Server Error";
  }
}

Response ErrorPage(int status, std::string_view message) {
  std::string body = "<h1>";
  body += EscapeHtml(StatusText(status));
  body += "</h1>\n<p class=\"status\">";
  body += std::to_string(status);
  body += "</p>\n<p class=\"error\">";
  body += EscapeHtml(message);
  body += "</p>\n<p><a href=\"/\">Back to the shelf</a></p>\n";
  return Response{status, "text/html; charset=utf-8", RenderPage(StatusText(status), body), {}};
}

}  // namespace tapeshelf::serve
