#include "lesson_import/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

#include "lesson_import/lesson.h"

namespace keyvora::lesson_import {

namespace {

// The namespace the prefix "xml" is bound to in every document; no other prefix may take it,
// and "xmlns" binds nothing.
constexpr std::string_view XML_URI = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_URI = "http://www.w3.org/2000/xmlns/";

// The first piece; big enough that the buffer's refills cost nothing beside the parse.
constexpr std::size_t CHUNK = std::size_t{64} * 1024;

// Longest single token (a start tag with its attributes, a comment, an instruction) accepted:
// text is read piece by piece whatever its length, but expat holds a token whole, and a crafted
// one of hundreds of megabytes would cost memory a few times its size. Word writes no token of
// more than a few kilobytes.
constexpr std::size_t MAX_TOKEN_BYTES = std::size_t{32} * 1024 * 1024;

// Attributes of one element compared pairwise for a namespace given twice; more are sorted.
constexpr std::size_t PAIRWISE_ATTRIBUTES = 8;

XML_Parser as_parser(void* parser) {
    return static_cast<XML_Parser>(parser);
}

bool is_name_end(char c) {
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=';
}

// A qualified name split at its colon, in one pass; false for a name no namespace-aware reader
// accepts ("a:", ":a", "a:b:c").
bool split_name(const char* name, std::string_view& prefix, std::string_view& local) {
    const char* colon = nullptr;
    const char* end = name;
    for (; *end != '\0'; ++end) {
        if (*end == ':') {
            if (colon != nullptr) {
                return false;
            }
            colon = end;
        }
    }
    if (colon == nullptr) {
        prefix = {};
        local = std::string_view(name, static_cast<std::size_t>(end - name));
        return true;
    }
    prefix = std::string_view(name, static_cast<std::size_t>(colon - name));
    local = std::string_view(colon + 1, static_cast<std::size_t>(end - colon - 1));
    return !prefix.empty() && !local.empty();
}

// "xmlns" or "xmlns:p": a namespace declaration, whose prefix ("" for the default namespace)
// is set in `prefix`.
bool is_declaration(std::string_view name, std::string_view& prefix) {
    if (!name.starts_with("xmlns") || (name.size() > 5 && name[5] != ':')) {
        return false;
    }
    prefix = name.size() > 5 ? name.substr(6) : std::string_view();
    return true;
}

}  // namespace

// Expat is C: nothing may unwind through it. Each callback catches what the handler throws,
// stops the parser and leaves the failure to be thrown once expat has returned. Expat still
// finishes the token it is in (an empty element's end follows its start), so nothing more is
// passed on once a callback has failed.
struct XmlParser::Callbacks {
    static XmlParser& self(void* data) { return *static_cast<XmlParser*>(data); }

    static void stop(XmlParser& parser) {
        parser.handler_failure_ = std::current_exception();
        XML_StopParser(as_parser(parser.parser_), XML_FALSE);
    }

    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
        XmlParser& parser = self(data);
        if (parser.handler_failure_) {
            return;
        }
        try {
            parser.open_element(name, attributes);
        } catch (...) {
            stop(parser);
        }
    }

    static void XMLCALL end(void* data, const XML_Char*) {
        XmlParser& parser = self(data);
        if (parser.handler_failure_) {
            return;
        }
        try {
            parser.close_element();
        } catch (...) {
            stop(parser);
        }
    }

    static void XMLCALL text(void* data, const XML_Char* characters, int length) {
        XmlParser& parser = self(data);
        if (parser.handler_failure_) {
            return;
        }
        try {
            parser.handler_.text(std::string_view(characters, static_cast<std::size_t>(length)));
        } catch (...) {
            stop(parser);
        }
    }

    // Entities a DTD declares would change the text, and an external one would make the
    // import read another file or address: a Word document never carries one.
    static void XMLCALL doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
        XmlParser& parser = self(data);
        parser.saw_doctype_ = true;
        XML_StopParser(as_parser(parser.parser_), XML_FALSE);
    }

    static int XMLCALL unknown_encoding(void* data, const XML_Char* name, XML_Encoding*) {
        self(data).unknown_encoding_ = name;
        return XML_STATUS_ERROR;
    }
};

bool XmlElement::attribute(int ns, std::string_view local, std::string& value) const {
    for (const Attribute& a : attributes_) {
        if (a.ns == ns && a.local == local) {
            value.assign(a.value);
            return true;
        }
    }
    return false;
}

XmlParser::XmlParser(std::vector<std::string_view> known_uris, XmlHandler& handler)
    : parser_(XML_ParserCreate(nullptr)), known_uris_(std::move(known_uris)), handler_(handler) {
    if (parser_ == nullptr) {
        throw std::bad_alloc();
    }
    XML_Parser parser = as_parser(parser_);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Callbacks::start, &Callbacks::end);
    XML_SetCharacterDataHandler(parser, &Callbacks::text);
    XML_SetStartDoctypeDeclHandler(parser, &Callbacks::doctype);
    XML_SetUnknownEncodingHandler(parser, &Callbacks::unknown_encoding, this);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    open_.reserve(64);
    // "xml" is bound before the document begins, and stays bound to its own namespace.
    declare("xml", XML_URI.data(), {});
    declared_.clear();
}

XmlParser::~XmlParser() {
    XML_ParserFree(as_parser(parser_));
}

void XmlParser::open_element(const char* name, const char* const* attributes) {
    seen_root_ = true;
    std::string_view prefix;
    std::string_view local;
    const bool well_formed = split_name(name, prefix, local);
    const std::string_view qualified(
        name, prefix.empty() ? local.size() : prefix.size() + 1 + local.size());
    open_.push_back(Open{open_names_.size(), declared_.size()});
    open_names_.append(qualified);
    if (!well_formed) {
        refuse("a malformed qualified name <" + std::string(name) + ">");
    }
    // Declarations first: they hold for the element's own name and attributes.
    for (const char* const* a = attributes; *a != nullptr; a += 2) {
        std::string_view declared;
        if (a[0][0] == 'x' && is_declaration(a[0], declared)) {
            declare(declared, a[1], qualified);
        }
    }
    if (prefix == "xmlns") {
        refuse("the reserved prefix xmlns used in <" + std::string(qualified) + ">");
    }
    const Binding* element = binding(prefix);
    if (element == nullptr) {
        refuse("undeclared namespace prefix in <" + std::string(qualified) + ">");
    }
    read_attributes(attributes, qualified);
    handler_.start(XmlElement(element->ns, local, attributes_));
}

void XmlParser::close_element() {
    const Open open = open_.back();
    for (std::size_t i = declared_.size(); i > open.declared; --i) {
        Bindings::value_type* entry = declared_[i - 1];
        entry->second.pop_back();
        // A prefix no longer in scope is forgotten, so that a document declaring many
        // prefixes one after another holds only those of its open elements.
        if (entry->second.empty()) {
            last_stack_ = nullptr;
            last_prefix_ = {};
            bindings_.erase(bindings_.find(std::string_view(entry->first)));
        }
    }
    declared_.resize(open.declared);
    open_names_.resize(open.name);
    open_.pop_back();
    handler_.end();
}

void XmlParser::declare(std::string_view prefix, const char* uri, std::string_view element) {
    const std::string_view value = uri;
    const auto where = [element] { return " in <" + std::string(element) + ">"; };
    if (prefix == "xmlns" || value == XMLNS_URI || (prefix == "xml") != (value == XML_URI)) {
        refuse("a reserved namespace prefix or name misused" + where());
    }
    if (!prefix.empty() && value.empty()) {
        refuse("the namespace prefix " + std::string(prefix) + " declared empty" + where());
    }
    Binding binding{XmlElement::NO_NAMESPACE, {}};
    if (!value.empty()) {
        const auto known = std::find(known_uris_.begin(), known_uris_.end(), value);
        binding.ns = known != known_uris_.end() ? static_cast<int>(known - known_uris_.begin())
                                                : XmlElement::OTHER_NAMESPACE;
        if (binding.ns == XmlElement::OTHER_NAMESPACE) {
            binding.uri = value;
        }
    }
    auto it = bindings_.find(prefix);
    if (it == bindings_.end()) {
        it = bindings_.emplace(std::string(prefix), std::vector<Binding>()).first;
    }
    it->second.push_back(std::move(binding));
    declared_.push_back(&*it);
}

const XmlParser::Binding* XmlParser::binding(std::string_view prefix) const {
    // Nearly every name of a document has the prefix of the one before.
    if (last_stack_ == nullptr || prefix != last_prefix_) {
        const auto it = bindings_.find(prefix);
        if (it == bindings_.end()) {
            if (prefix.empty()) {
                static const Binding none{XmlElement::NO_NAMESPACE, {}};
                return &none;
            }
            return nullptr;
        }
        last_prefix_ = it->first;
        last_stack_ = &it->second;
    }
    return &last_stack_->back();
}

// Resolves each attribute's namespace. Each prefix must be bound, and no two attributes may be
// the same name in the same namespace through two prefixes.
void XmlParser::read_attributes(const char* const* attributes, std::string_view element) {
    attributes_.clear();
    std::size_t prefixed = 0;
    for (const char* const* a = attributes; *a != nullptr; a += 2) {
        std::string_view prefix;
        std::string_view local;
        if (!split_name(a[0], prefix, local)) {
            refuse("a malformed qualified name " + std::string(a[0]) + " in <" +
                   std::string(element) + ">");
        }
        if (prefix.empty()) {
            if (local != "xmlns") {
                // An unprefixed attribute is in no namespace, whatever the default one is.
                attributes_.push_back({XmlElement::NO_NAMESPACE, local, a[1], nullptr});
            }
            continue;
        }
        if (prefix == "xmlns") {
            continue;
        }
        const Binding* bound = binding(prefix);
        if (bound == nullptr) {
            refuse("undeclared namespace prefix in <" + std::string(element) + ">");
        }
        attributes_.push_back({bound->ns, local, a[1], &bound->uri});
        ++prefixed;
    }
    if (prefixed < 2) {
        return;
    }
    using Attribute = XmlElement::Attribute;
    const auto twice = [element](std::string_view local) {
        return "an attribute given twice (" + std::string(local) + " in <" + std::string(element) +
               ">)";
    };
    const std::size_t count = attributes_.size();
    if (count <= PAIRWISE_ATTRIBUTES) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const Attribute& a = attributes_[i];
            for (std::size_t j = i + 1; j < count && a.uri != nullptr; ++j) {
                const Attribute& b = attributes_[j];
                if (b.uri != nullptr && a.local == b.local && a.ns == b.ns && *a.uri == *b.uri) {
                    refuse(twice(a.local));
                }
            }
        }
        return;
    }
    // Sorted by name and namespace, so that an element of many attributes costs no more than
    // its sort; unprefixed ones, which expat has already compared, take no part.
    std::vector<Attribute> names;
    names.reserve(prefixed);
    std::copy_if(attributes_.begin(), attributes_.end(), std::back_inserter(names),
                 [](const Attribute& a) { return a.uri != nullptr; });
    const auto key = [](const Attribute& a) { return std::tie(a.local, a.ns, *a.uri); };
    std::sort(names.begin(), names.end(),
              [&key](const Attribute& a, const Attribute& b) { return key(a) < key(b); });
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (key(names[i]) == key(names[i + 1])) {
            refuse(twice(names[i].local));
        }
    }
}

void XmlParser::refuse(const std::string& what) const {
    throw ImportError("The Word document is damaged: its XML is not well-formed (" + what +
                      " at byte " + std::to_string(XML_GetCurrentByteIndex(as_parser(parser_))) +
                      ").");
}

void XmlParser::parse(const XmlSource& source) {
    XML_Parser parser = as_parser(parser_);
    std::size_t wanted = CHUNK;
    long long fed = 0;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, static_cast<int>(wanted));
        if (buffer == nullptr) {
            fail(-1);
        }
        const std::size_t got = source(static_cast<char*>(buffer), wanted);
        const bool last = got == 0;
        if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) {
            fail(XML_GetCurrentByteIndex(parser));
        }
        if (last) {
            return;
        }
        fed += static_cast<long long>(got);
        // Expat parses a token that runs past the buffer (a long attribute value or comment)
        // again from its start with each refill: the piece grows with what is pending, so that
        // a token of any length costs a bounded number of passes.
        const auto pending =
            static_cast<std::size_t>(std::max(0LL, fed - XML_GetCurrentByteIndex(parser)));
        if (pending > MAX_TOKEN_BYTES) {
            throw ImportError(
                "The Word document is damaged: its XML holds one tag, comment or instruction of "
                "more than " +
                std::to_string(MAX_TOKEN_BYTES / (1024 * 1024)) + " MB (at byte " +
                std::to_string(XML_GetCurrentByteIndex(parser)) + ").");
        }
        // Grows with the pending token, but never holds more than the bound and a piece.
        wanted = std::max(CHUNK, std::min(pending, MAX_TOKEN_BYTES + CHUNK - pending));
    }
}

void XmlParser::parse(std::string_view document) {
    parse([&document](char* buffer, std::size_t capacity) {
        const std::size_t n = std::min(capacity, document.size());
        std::memcpy(buffer, document.data(), n);
        document.remove_prefix(n);
        return n;
    });
}

void XmlParser::fail(long long byte_index) const {
    if (handler_failure_) {
        std::rethrow_exception(handler_failure_);
    }
    if (saw_doctype_) {
        throw ImportError(
            "The Word document is not valid: it contains a document type declaration (DTD), "
            "which Word documents never have.");
    }
    XML_Parser parser = as_parser(parser_);
    const XML_Error code = XML_GetErrorCode(parser);
    if (code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING) {
        if (!unknown_encoding_.empty()) {
            throw ImportError("The Word document uses the text encoding \"" + unknown_encoding_ +
                              "\", which is not supported.");
        }
    }
    if (code == XML_ERROR_NO_MEMORY) {
        throw std::bad_alloc();
    }
    // The markup where expat stopped, for naming what is wrong with it.
    std::string_view here;
    int offset = 0;
    int size = 0;
    if (const char* context = XML_GetInputContext(parser, &offset, &size)) {
        if (offset >= 0 && offset <= size) {
            here = std::string_view(context + offset, static_cast<std::size_t>(size - offset));
        }
    }
    const auto name_at = [](std::string_view text) {
        std::size_t end = 0;
        while (end < text.size() && end < 200 && !is_name_end(text[end])) {
            ++end;
        }
        return std::string(text.substr(0, end));
    };
    std::string what;
    switch (code) {
        case XML_ERROR_NO_ELEMENTS:
            if (!seen_root_) {
                what = "no root element";
            } else if (!open_.empty()) {
                what =
                    "document ends inside element <" + open_names_.substr(open_.back().name) + ">";
            } else {
                what = "document ends early";
            }
            break;
        case XML_ERROR_TAG_MISMATCH:
            // Expat points at the end tag's name; the tag itself begins two bytes before.
            what = "end tag </" + name_at(here) + "> does not match";
            byte_index = std::max(0LL, byte_index - 2);
            break;
        case XML_ERROR_UNDEFINED_ENTITY:
            what = "unknown entity " +
                   std::string(here.substr(0, std::min(here.find(';'), std::size_t{64}) + 1));
            break;
        case XML_ERROR_BAD_CHAR_REF:
            what = "character reference to an invalid character";
            break;
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            what =
                here.starts_with('<') ? "a second root element" : "text outside the root element";
            break;
        case XML_ERROR_UNCLOSED_TOKEN:
            what = here.starts_with("<!--")        ? "unterminated comment"
                   : here.starts_with("<![CDATA[") ? "unterminated CDATA section"
                   : here.starts_with("<?")        ? "unterminated processing instruction"
                                                   : "document ends inside markup";
            break;
        case XML_ERROR_PARTIAL_CHAR:
            what = "document ends inside a character";
            break;
        case XML_ERROR_INVALID_TOKEN:
            what = "a character or markup that is not allowed here";
            break;
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            what = "an attribute given twice";
            break;
        case XML_ERROR_MISPLACED_XML_PI:
            what = "misplaced XML declaration";
            break;
        case XML_ERROR_XML_DECL:
            what = "bad XML declaration";
            break;
        default:
            what = XML_ErrorString(code);
            break;
    }
    if (byte_index >= 0) {
        what += " at byte " + std::to_string(byte_index);
    }
    throw ImportError("The Word document is damaged: its XML is not well-formed (" + what + ").");
}

}  // namespace keyvora::lesson_import
