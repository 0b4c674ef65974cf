#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace keyvora::lesson_import {

/// Supplies a document's bytes piece by piece: writes up to `capacity` bytes at `buffer` and
/// returns how many it wrote, 0 at the end. May throw ImportError (a damaged or oversized part).
using XmlSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

/// The element an XmlHandler is told about: its namespace, local name and attributes. Valid only
/// during the call it is passed to.
class XmlElement {
public:
    /// Namespace of an element or attribute: an index into the known URIs given to the parser,
    /// NO_NAMESPACE, or OTHER_NAMESPACE for a URI the caller did not ask about.
    static constexpr int NO_NAMESPACE = -1;
    static constexpr int OTHER_NAMESPACE = -2;

    int element_namespace() const { return ns_; }
    std::string_view local_name() const { return local_; }

    /// Value of the attribute with this namespace and local name, entities expanded; false when
    /// it is absent.
    bool attribute(int ns, std::string_view local, std::string& value) const;

private:
    friend class XmlParser;
    // An attribute with its namespace resolved; namespace declarations are not among them.
    struct Attribute {
        int ns;
        std::string_view local;
        const char* value;
        const std::string* uri;  // an other namespace's URI, null for an unprefixed attribute
    };
    XmlElement(int ns, std::string_view local, const std::vector<Attribute>& attributes)
        : ns_(ns), local_(local), attributes_(attributes) {}

    int ns_;
    std::string_view local_;
    const std::vector<Attribute>& attributes_;
};

/// What the parser reports, in document order. Character data comes in pieces of any size,
/// entities expanded and line ends normalised; white space between elements is reported too.
class XmlHandler {
public:
    virtual void start(const XmlElement& element) = 0;
    virtual void end() = 0;
    virtual void text(std::string_view characters) = 0;

protected:
    ~XmlHandler() = default;
};

/// One well-formed XML document with namespaces, read by expat in one streaming pass: no tree
/// is built, so a large document.xml takes a small fraction of the memory a tree would. A DTD
/// is refused, so no entity but the five predefined ones and character references can appear
/// and nothing outside the document is ever read. Encodings expat decodes itself (UTF-8, UTF-16,
/// ISO-8859-1, US-ASCII) are read; any other is refused. Every failure, the handler's own
/// included, throws once the parse has stopped; the parser's are ImportError.
class XmlParser {
public:
    XmlParser(std::vector<std::string_view> known_uris, XmlHandler& handler);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    /// Parses the whole document that `source` supplies. Call once.
    void parse(const XmlSource& source);
    /// Parses a document held in memory. Call once.
    void parse(std::string_view document);

private:
    friend class XmlElement;
    struct Callbacks;

    // A prefix's namespace in scope: a known URI's index, NO_NAMESPACE (the default namespace
    // undeclared) or OTHER_NAMESPACE, whose URI is kept to tell two such namespaces apart.
    struct Binding {
        int ns;
        std::string uri;
    };
    struct PrefixHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view prefix) const {
            return std::hash<std::string_view>{}(prefix);
        }
    };
    using Bindings =
        std::unordered_map<std::string, std::vector<Binding>, PrefixHash, std::equal_to<>>;

    void open_element(const char* name, const char* const* attributes);
    void close_element();
    void declare(std::string_view prefix, const char* uri, std::string_view element);
    // The binding of a prefix ("" for the default namespace), or null when none is in scope.
    const Binding* binding(std::string_view prefix) const;
    void read_attributes(const char* const* attributes, std::string_view element);
    [[noreturn]] void refuse(const std::string& what) const;
    [[noreturn]] void fail(long long byte_index) const;

    void* parser_;  // XML_Parser, kept out of this header
    std::vector<std::string_view> known_uris_;
    XmlHandler& handler_;
    // Namespace declarations are expat's names to us: expat reads qualified names, and the
    // prefixes are bound here, which costs far less than expat's own namespace processing.
    Bindings bindings_;
    mutable std::string_view last_prefix_;
    mutable const std::vector<Binding>* last_stack_ = nullptr;
    // The binding stacks each open element declared into, end to end.
    std::vector<Bindings::value_type*> declared_;
    // Per open element: where its qualified name begins in open_names_ and its declarations in
    // declared_. The names are only for naming the element a truncated document ends inside.
    struct Open {
        std::size_t name;
        std::size_t declared;
    };
    std::string open_names_;
    std::vector<Open> open_;
    std::vector<XmlElement::Attribute> attributes_;
    bool seen_root_ = false;
    bool saw_doctype_ = false;
    std::string unknown_encoding_;
    std::exception_ptr handler_failure_;
};

}  // namespace keyvora::lesson_import
