/*
 * Keeps the pages' whole CSS as one string literal in the program, so no file has to be found at
 * run time. The function returns a view of static storage, valid for the life of the program; the
 * code that serves the sheet copies it into the response body. Within the CSS, colours are custom
 * properties on :root, and the dark scheme redefines the same names, so a colour changed for one
 * scheme usually needs its counterpart in the other. The general rules come first and the 640px
 * block last, because between selectors of equal weight the later one wins.
 */
#include "tapeshelf/serve/Style.h"

namespace tapeshelf::serve {

// Narrow screens (phones) get one column: the folder tree above the listing, the less
// important columns (class "wide") hidden, and the tables of tapes, entries and hits (class
// "stack") as stacked rows, each a small block of lines as wide as the screen, their headings
// a row of sorting links.
std::string_view StyleSheet() {
  // The raw literal runs to the closing delimiter, so quotes and backslashes stand undoubled:
  // "\25B2" reaches the browser as written, and CSS turns it into the sort arrow. A note put
  // inside must be a CSS comment and is sent to clients. Selector weight matters in the narrow
  // block: "table.stack td" sets display: block and outweighs plain ".wide", so "table.stack
  // .wide" has to hide those cells again. In "#hits tr" each grid-template-areas row names three
  // cells to match the three columns; "name name size" lets the name span two. A row with another
  // count makes the whole declaration invalid.
  return R"css(:root {
  --bg: #fbfbf8; --fg: #1d232a; --muted: #5d6670; --line: #d9dcd6; --head: #eef0ea;
  --accent: #1f5f8b; --mark: #fff1a8; --bad: #a4262c; --bar: #3f8f5a; --bar-bg: #dfe6df;
  color-scheme: light dark;
}
@media (prefers-color-scheme: dark) {
  :root { --bg: #16191d; --fg: #e3e6e8; --muted: #9aa3ab; --line: #2f353c; --head: #21262c;
          --accent: #7cb8e4; --mark: #5b4e12; --bad: #ff8a80; --bar: #5fbf7f; --bar-bg: #2c3a30; }
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0; background: var(--bg); color: var(--fg);
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif; }
a { color: var(--accent); text-decoration: none; }
a:hover, a:focus { text-decoration: underline; }
header.top { display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center;
  padding: .6rem 1rem; background: var(--head); border-bottom: 1px solid var(--line); }
header.top .brand { font-weight: 700; font-size: 1.1rem; color: var(--fg); }
header.top form { display: flex; flex: 1 1 16rem; gap: .4rem; max-width: 34rem; }
header.top input[type=search] { flex: 1; min-width: 0; }
input, select, button { font: inherit; padding: .3rem .5rem; border: 1px solid var(--line);
  border-radius: 4px; background: var(--bg); color: var(--fg); }
button { background: var(--accent); color: var(--bg); border-color: var(--accent); cursor: pointer; }
main { padding: .8rem 1rem 2rem; max-width: 90rem; margin: 0 auto; }
h1 { font-size: 1.35rem; margin: .2rem 0 .8rem; overflow-wrap: anywhere; }
h2 { font-size: 1.1rem; margin: 1.4rem 0 .5rem; }
.muted { color: var(--muted); }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: .3rem .55rem; border-bottom: 1px solid var(--line); text-align: left; vertical-align: top; }
thead th { background: var(--head); position: sticky; top: 0; white-space: nowrap; }
th a { color: var(--fg); }
th.sorted a::after { content: " \25B2"; font-size: .75em; }
th.sorted.desc a::after { content: " \25BC"; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.date { white-space: nowrap; font-variant-numeric: tabular-nums; }
td.name { overflow-wrap: anywhere; min-width: 8rem; }
td.desc { overflow-wrap: anywhere; color: var(--muted); }
td.catalogue, td.fault { overflow-wrap: break-word; }
tfoot td.tape { white-space: nowrap; }
tfoot td { font-weight: 600; border-top: 2px solid var(--line); }
tr.folder td.name a::before { content: ""; display: inline-block; width: .95em; height: .72em; margin-right: .45em;
  vertical-align: -.02em; border: 2px solid currentColor; border-top-width: 3px; border-radius: 2px; opacity: .75; }
.repeat { color: var(--muted); font-size: .85em; }
tr.marked td { background: var(--mark); }
tr.damaged td { color: var(--bad); }
meter { width: 7rem; height: .9rem; vertical-align: middle; }
.figures { white-space: nowrap; font-size: .85em; color: var(--muted); }
nav.crumbs { margin: 0 0 .6rem; overflow-wrap: anywhere; }
nav.crumbs a, nav.crumbs span { margin-right: .25rem; }
nav.crumbs .sep { color: var(--muted); }
.tape-layout { display: grid; grid-template-columns: minmax(12rem, 18rem) 1fr; gap: 1rem; align-items: start; }
nav.tree { border: 1px solid var(--line); border-radius: 4px; padding: .4rem .6rem; max-height: 80vh; overflow: auto; }
nav.tree summary { cursor: pointer; font-weight: 600; }
nav.tree ul { list-style: none; margin: 0; padding-left: 1rem; }
nav.tree > details > ul { padding-left: 0; }
nav.tree li { margin: .1rem 0; overflow-wrap: anywhere; }
nav.tree .current > a, nav.tree .current > span { font-weight: 700; color: var(--fg); }
form.search { display: grid; grid-template-columns: repeat(auto-fill, minmax(14rem, 1fr)); gap: .5rem 1rem;
  margin-bottom: 1rem; padding: .7rem; border: 1px solid var(--line); border-radius: 4px; }
form.search label { display: flex; flex-direction: column; gap: .15rem; font-size: .9rem; color: var(--muted); }
form.search label.check { flex-direction: row; align-items: center; gap: .4rem; }
form.search .actions { display: flex; align-items: end; gap: .6rem; }
.pager { display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center; margin: .8rem 0; }
.pager .pages { display: flex; flex-wrap: wrap; gap: .25rem; }
.pager .page { display: inline-block; min-width: 2rem; padding: .1rem .4rem; text-align: center;
  border: 1px solid var(--line); border-radius: 4px; font-variant-numeric: tabular-nums; }
.pager .page.current { font-weight: 700; background: var(--head); border-color: var(--fg); }
.pager .gap { padding: .1rem .2rem; color: var(--muted); }
details.options { margin-bottom: 1rem; }
details.options > summary { cursor: pointer; color: var(--accent); margin-bottom: .5rem; }
form.scoped { display: flex; gap: .4rem; max-width: 34rem; margin: 0 0 .8rem; }
form.scoped input[type=search] { flex: 1; min-width: 0; }
.downloads { white-space: nowrap; }
p.empty { color: var(--muted); font-style: italic; padding: .5rem .55rem; }
.error { border-left: 4px solid var(--bad); padding: .5rem .8rem; background: var(--head); }
.status { font-size: 2.2rem; font-weight: 700; color: var(--bad); margin: 0; }
@media (max-width: 640px) {
  body { font-size: 14px; }
  main { padding: .6rem .5rem 1.5rem; }
  .wide { display: none; }
  .tape-layout { grid-template-columns: 1fr; }
  nav.tree { max-height: 40vh; }
  th, td { padding: .25rem .35rem; }
  meter { width: 4rem; }
  .figures { white-space: normal; }
  td.catalogue, td.fault { overflow-wrap: anywhere; }
  .downloads { white-space: normal; }
  .downloads a { white-space: nowrap; }
  .pager { gap: .4rem .6rem; }
  .pager .of { display: none; }
  table.stack, table.stack > thead, table.stack > tbody, table.stack > tfoot { display: block; }
  table.stack tr { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: .1rem .6rem;
    padding: .4rem .2rem; border-bottom: 1px solid var(--line); }
  table.stack td, table.stack th { display: block; min-width: 0; padding: 0; border: 0; background: none; }
  table.stack td:empty { display: none; }
  table.stack td.date, table.stack td.desc, table.stack td.free { grid-column: 1 / -1; }
  table.stack td.date { font-size: .85em; color: var(--muted); }
  table.stack thead tr { display: flex; flex-wrap: wrap; gap: .2rem 1rem; background: var(--head); padding: .3rem .4rem; }
  table.stack thead th { position: static; }
  table.stack .wide { display: none; }
  #shelf tr { grid-template-columns: minmax(0, 1fr) auto auto; }
  #shelf td.tape { font-weight: 600; overflow-wrap: anywhere; }
  #shelf td.entries::after { content: " entries"; color: var(--muted); font-size: .85em; }
  #shelf tfoot td { border: 0; }
  #hits thead { display: none; }
  #hits tr { grid-template-columns: auto minmax(0, 1fr) auto;
    grid-template-areas: "name name size" "tape folder folder" "date date date" "desc desc desc"; }
  #hits td.name { grid-area: name; } #hits td.size { grid-area: size; } #hits td.tape { grid-area: tape; }
  #hits td.folder { grid-area: folder; overflow-wrap: anywhere; font-size: .9em; }
  #hits td.date { grid-area: date; } #hits td.desc { grid-area: desc; }
}
)css";
}

}  // namespace tapeshelf::serve
