// The objects' base, collections and the document context.
#include "internal.h"
#include "vb/error.h"
#include "office/document_file.h"

namespace office::word {

// By default, readDocument loads the file as a Word document and reads it into a fresh Content.
DocContext::DocContext() : content(std::make_shared<Content>()), options(std::make_shared<AppOptions>()) {
  readDocument = [](const std::string& path) -> std::shared_ptr<Content> {
    auto file = office::DocumentFile::Load(path, office::Host::Word);
    auto c = std::make_shared<Content>();
    ReadDocument(*c, *file);
    return c;
  };
}

// The context holds the document weakly, so this gives an empty object once the document is gone.
com::Object DocContext::Document() const {
  return com::Object(document.lock());
}

// Returns the selection of the first window still alive, or an empty object when no window is.
com::Object DocContext::ActiveSelection() const {
  for (auto& w : windows)
    if (auto win = w.lock()) return win->Selection();
  return {};
}

WordObject::WordObject(std::string typeName, std::shared_ptr<DocContext> ctx)
    : DispatchBase(std::move(typeName)), ctx_(std::move(ctx)) {}

// Each call runs inside an Edit on the content captured now. Every Touch during the call then
// makes at most one undo record, and the change notice fires once, when the outermost Edit ends.
void WordObject::Method(std::string name, MethodFn fn, std::vector<std::string> params) {
  auto content = ctx_->content;
  AddMethod(std::move(name), [content, fn](com::Args& a) {
    Content::Edit edit(*content);
    return fn(a);
  }, std::move(params));
}

void WordObject::Prop(std::string name, MethodFn get, LetFn let, std::vector<std::string> params) {
  auto content = ctx_->content;
  // Only the setter is wrapped; getters run without an Edit.
  LetFn wrapped;
  if (let)
    wrapped = [content, let](com::Args& a, const com::Variant& v) {
      Content::Edit edit(*content);
      let(a, v);
    };
  AddProperty(std::move(name), std::move(get), std::move(wrapped), {}, std::move(params));
}

// items is called again on every access, so Count, Item and enumeration always see the current
// contents.
std::shared_ptr<WordObject> NewCollection(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                          Items items,
                                          std::function<com::Object(const std::string&)> byName) {
  auto c = std::make_shared<WordObject>(std::move(typeName), ctx);
  c->Prop("Count", [items](com::Args&) { return com::Variant::Long(static_cast<int>(items().size())); });
  c->AddMethod("Item", [items, byName](com::Args& a) -> com::Variant {
    com::Variant& index = a[0];
    // A string that parses as a number is used as an index, so "2" is item 2. Any other string
    // goes to byName, and without byName any string raises NoSuchMember.
    if (index.IsString() && byName) {
      double n;
      if (!com::ParseNumber(index.StringRef(), &n)) return byName(index.StringRef());
    }
    if (index.IsString() && !byName) Raise(err::NoSuchMember);
    long i = index.ToLong();
    auto list = items();
    // Indexes are 1-based: 1 is the first item and anything outside 1 to Count raises.
    if (i < 1 || i > static_cast<long>(list.size())) Raise(err::NoSuchMember);
    return list[static_cast<std::size_t>(i - 1)];
  }, {"Index"});
  c->SetDefaultMember("Item");
  c->SetEnumerator([items] {
    std::vector<com::Variant> out;
    for (auto& o : items()) out.emplace_back(o);
    return out;
  });
  c->Prop("Parent", [ctx](com::Args&) { return com::Variant(ctx->Document()); });
  return c;
}

}  // namespace office::word
