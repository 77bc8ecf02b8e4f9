// The objects' base, collections and the document context.
#include <algorithm>
#include <tuple>

#include "internal.h"
#include "vb/error.h"
#include "office/document_file.h"

namespace office::word {

// The default reader loads the file as a Word document into a fresh Content and returns it. The
// context's own content is left as it is.
DocContext::DocContext() : content(std::make_shared<Content>()), options(std::make_shared<AppOptions>()) {
  readDocument = [](const std::string& path) -> std::shared_ptr<Content> {
    auto file = office::DocumentFile::Load(path, office::Host::Word);
    auto c = std::make_shared<Content>();
    ReadDocument(*c, *file);
    return c;
  };
}

// document is held weakly, so once the document object is gone this gives an empty object.
com::Object DocContext::Document() const {
  return com::Object(document.lock());
}

// Returns the Selection of the first window still alive. Expired windows are skipped, and with
// none left an empty object comes back.
com::Object DocContext::ActiveSelection() const {
  for (auto& w : windows)
    if (auto win = w.lock()) return win->Selection();
  return {};
}

WordObject::WordObject(std::string typeName, std::shared_ptr<DocContext> ctx)
    : DispatchBase(std::move(typeName)), ctx_(std::move(ctx)) {}

// Every method runs inside a Content::Edit on the context's content, opened before fn runs and
// ended when it returns or raises. The wrapper captures the content pointer, not ctx_.
void WordObject::Method(std::string name, MethodFn fn, std::vector<std::string> params) {
  auto content = ctx_->content;
  AddMethod(std::move(name), [content, fn](com::Args& a) {
    Content::Edit edit(*content);
    return fn(a);
  }, std::move(params));
}

// Only the setter is wrapped in an Edit; a getter runs without one.
void WordObject::Prop(std::string name, MethodFn get, LetFn let, std::vector<std::string> params) {
  auto content = ctx_->content;
  LetFn wrapped;
  if (let)
    wrapped = [content, let](com::Args& a, const com::Variant& v) {
      Content::Edit edit(*content);
      let(a, v);
    };
  AddProperty(std::move(name), std::move(get), std::move(wrapped), {}, std::move(params));
}

namespace {

// Count, Item by a 1-based number (pick raises 5941 out of range) or by name, For Each, Parent.
std::shared_ptr<WordObject> CollectionOf(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                         std::function<long()> count, std::function<com::Object(long)> pick,
                                         std::function<std::vector<com::Variant>()> all,
                                         std::function<com::Object(const std::string&)> byName) {
  auto c = std::make_shared<WordObject>(std::move(typeName), ctx);
  c->Prop("Count", [count](com::Args&) { return com::Variant::Long(static_cast<int>(count())); });
  c->AddMethod("Item", [pick, byName](com::Args& a) -> com::Variant {
    com::Variant& index = a[0];
    // A string index that does not parse as a number goes to byName. A numeric string such as "2"
    // falls through and is picked by number.
    if (index.IsString() && byName) {
      double n;
      if (!com::ParseNumber(index.StringRef(), &n)) return byName(index.StringRef());
    }
    // Without byName, every string index raises, even "2".
    if (index.IsString() && !byName) Raise(err::NoSuchMember);
    return pick(index.ToLong());
  }, {"Index"});
  // As the default member, coll(2) stands for coll.Item(2).
  c->SetDefaultMember("Item");
  c->SetEnumerator(std::move(all));
  // Parent is always the document, whatever object the collection belongs to.
  c->Prop("Parent", [ctx](com::Args&) { return com::Variant(ctx->Document()); });
  return c;
}

}  // namespace

std::shared_ptr<WordObject> NewCollection(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                          Items items,
                                          std::function<com::Object(const std::string&)> byName) {
  // Count, Item and the enumerator each call items() afresh, so every access rebuilds the whole
  // list. Item(i) from 1 returns list[i - 1].
  return CollectionOf(
      ctx, std::move(typeName), [items] { return static_cast<long>(items().size()); },
      [items](long i) {
        auto list = items();
        if (i < 1 || i > static_cast<long>(list.size())) Raise(err::NoSuchMember);
        return list[static_cast<std::size_t>(i - 1)];
      },
      [items] {
        std::vector<com::Variant> out;
        for (auto& o : items()) out.emplace_back(o);
        return out;
      },
      std::move(byName));
}

std::shared_ptr<WordObject> NewCollection(const std::shared_ptr<DocContext>& ctx, std::string typeName,
                                          IndexedItems items,
                                          std::function<com::Object(const std::string&)> byName) {
  // Only the asked-for item is made: Item(1) calls items.item(0). The enumerator reads the count
  // once and then makes each item, giving For Each a snapshot.
  return CollectionOf(
      ctx, std::move(typeName), items.count,
      [items](long i) {
        if (i < 1 || i > items.count()) Raise(err::NoSuchMember);
        return items.item(i - 1);
      },
      [items] {
        std::vector<com::Variant> out;
        for (long i = 0, n = items.count(); i < n; ++i) out.emplace_back(items.item(i));
        return out;
      },
      std::move(byName));
}

IndexedItems ObjectsIn(const std::shared_ptr<DocContext>& ctx, std::uint32_t story, long start, long end,
                       char32_t kind, com::Object (*make)(const std::shared_ptr<DocContext>&, std::uint32_t)) {
  const Content* c = ctx->content.get();
  // The spots in [start, end): one run of the story's, which are in order.
  auto run = [c, story, start, end, kind] {
    auto all = c->ObjectIndex(story, kind);
    auto less = [](const std::pair<long, std::uint32_t>& s, long pos) { return s.first < pos; };
    // ObjectIndex lists the story's objects of a kind as (position, id) pairs sorted by position.
    // With positions 3, 8 and 15 and a range of [5, 15), from lands on 8 and to lands on 15,
    // giving a count of 1.
    auto from = std::lower_bound(all->begin(), all->end(), start, less);
    auto to = end < 0 ? all->end() : std::lower_bound(from, all->end(), end, less);
    return std::make_tuple(all, from, to);
  };
  return IndexedItems{[run] {
                        auto [all, from, to] = run();
                        return static_cast<long>(to - from);
                      },
                      [ctx, run, make](long i) {
                        // The run is searched again for each item, so i indexes the objects as
                        // they are at this call.
                        auto [all, from, to] = run();
                        return make(ctx, from[i].second);
                      }};
}

}  // namespace office::word
