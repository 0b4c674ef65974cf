#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keyvora::lesson_import {

/// A streaming reader of one well-formed XML document held in memory, with namespaces. It
/// builds no tree: the .docx readers walk a large document.xml in one pass with it, in a small
/// fraction of the memory a tree would take. Refuses a DTD, so no entity but the five
/// predefined ones and character references can appear. Malformed input throws ImportError.
/// Views it returns point into the document or into the scanner and stay valid until next().
class XmlScanner {
public:
    enum class Event { start, end, text, eof };

    /// Namespace of an element or attribute: an index into the `known_uris` given to the
    /// constructor, or NO_NAMESPACE.
    static constexpr int NO_NAMESPACE = -1;

    XmlScanner(std::string_view document, std::vector<std::string_view> known_uris);

    /// The next event. An empty element gives a start event and then its end event.
    Event next();

    /// Local name of the element just started or ended.
    std::string_view local_name() const { return local_; }
    /// Namespace of the element just started or ended.
    int element_namespace() const { return element_ns_; }

    /// Value of the attribute with this namespace and local name on the element just started,
    /// entities expanded; false when it is absent.
    bool attribute(int ns, std::string_view local, std::string& value) const;

    /// The character data just read, entities expanded and line ends normalised, appended to
    /// `out`.
    void append_text(std::string& out) const;
    /// True when the character data just read is empty.
    bool text_empty() const { return text_.empty(); }

    /// Appends `raw` character data or attribute text to `out` with entities expanded.
    void append_unescaped(std::string_view raw, std::string& out) const;

private:
    struct Attribute {
        std::string_view prefix;
        std::string_view local;
        std::string_view raw_value;
    };
    struct Binding {
        std::string_view prefix;
        int ns;
        std::size_t depth;
    };
    struct Open {
        std::string_view qname;
        std::string_view local;
        int ns;
    };

    [[noreturn]] void fail(std::string_view what) const;
    Event read_markup();
    Event read_start_tag();
    Event read_end_tag();
    void skip_past(std::string_view terminator, std::string_view what);
    void read_declaration(std::string_view body);
    int resolve(std::string_view prefix, bool is_attribute) const;
    int classify(std::string_view uri) const;
    int resolve_element(std::string_view prefix);

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> known_uris_;
    std::vector<Binding> bindings_;
    std::vector<Open> open_;
    std::vector<Attribute> attributes_;
    std::string_view local_;
    int element_ns_ = NO_NAMESPACE;
    std::string_view text_;
    bool text_is_cdata_ = false;
    bool pending_end_ = false;
    bool seen_root_ = false;
    bool at_start_ = true;
    // The last element prefix resolved, valid while the bindings do not change: nearly every
    // element of a document shares one prefix.
    bool cache_valid_ = false;
    std::string_view cached_prefix_;
    int cached_ns_ = NO_NAMESPACE;
};

}  // namespace keyvora::lesson_import
