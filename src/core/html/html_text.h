#pragma once

// Clean-up of HTML written in the older course site's editor (lesson text, question stems and
// feedback, course e-mail bodies) into HTML that the app's HTML view and editor can show, and
// one-line plain-text previews of it.
//
// The routines work on the whole text with patterns and scanners, never through a document
// tree, so a rule that matches markup also acts on visible text that happens to look like it.
// Every routine is a fixed number of linear passes over the text (the table flattening and the
// safety rules at most eight each), keeps no state, never throws, and gives back a text that
// holds no match unchanged.
//
// Matching follows one dialect throughout: names of tags, attributes and CSS properties compare
// without case for ASCII letters only (no long s or Kelvin sign folding), white space is the
// ECMAScript set (Unicode spaces, no-break space and byte-order mark included), digits are 0-9
// and a word character is an ASCII letter, digit or underscore.

#include <QString>

namespace vardek {

// The full clean-up for display of course HTML: trimmed; escaped markup (no "<" but "&lt;")
// decoded first; then single-cell tables unwrapped, table sizes, unsupported font settings and
// font sizes removed, image tags put on one line with their sizes turned into "data-aspect",
// unsafe markup removed and image tags with refused sources dropped.
QString prepareMoodleHtml(const QString &html);
// The lighter clean-up of e-mail template bodies: they keep tables, sizes, fonts and image
// sizes; only unsupported font settings, unsafe markup and refused images go.
QString prepareEmailHtml(const QString &html);

// Scripts, frames, object/embed/base/meta/style elements and tags, "on…" event-handler
// attributes, and href attributes whose decoded value starts with "javascript:", "vbscript:" or
// "data:" (on any tag); attributes count after white space or "/". The rules run again until they
// change nothing, since a removal can join the halves of other markup; a text that still changes
// after eight rounds keeps its markup only as text ("<" becomes "&lt;"). The display clean-ups
// above end the same way, with the refused image sources among the rules.
QString stripUnsafeMoodleMarkup(const QString &html);

// "&nbsp;" (to a plain space), "&lt;", "&gt;", "&quot;", "&#39;", "&apos;", "&amp;" in that
// order, then hexadecimal ("&#x…;", lower-case x only) and then decimal references. A reference
// beyond U+10FFFF or too long for 64 bits stays as written.
QString unescapeHtmlEntities(const QString &text);

// Font weights, then font families (CSS declarations and the face of font tags).
QString flattenMoodleTypography(const QString &html);
QString stripMoodleFontFamilies(const QString &html);
QString stripMoodleFontWeights(const QString &html);
// font-size and the font shorthand declarations, and the size of font tags.
QString stripMoodleFontSizes(const QString &html);
// font-feature-settings and font-variation-settings, with or without a -webkit-/-moz- prefix.
QString stripUnsupportedFontCss(const QString &html);

// width/height attributes and pixel width/height declarations of table, td, th, tr and col tags.
QString stripMoodleTableDimensions(const QString &html);
// Up to eight passes, each unwrapping the innermost single-cell tables to their trimmed content.
QString flattenTrivialMoodleTables(const QString &html);

// Line breaks inside img tags become one space.
QString collapseBrokenImgAttributes(const QString &html);
// width/height attributes and pixel declarations of img tags removed; when both a width and a
// height are known the tag gains data-aspect="w/h" with four decimals.
QString stripMoodleImgDimensions(const QString &html);
// img tags whose src or any srcset candidate is refused by isAllowedMoodleMediaUrl are removed.
QString stripDisallowedMediaSources(const QString &html);
// Whether an image address may be loaded: no script or file addresses, data only for images,
// web, protocol-relative and relative addresses, nothing else with a scheme.
bool isAllowedMoodleMediaUrl(const QString &url);

// One line of plain text (no length limit): cleaned, tags removed, white space collapsed, and
// character references decoded last.
QString htmlToPlainPreview(const QString &html);
// Whether the text holds something like a tag: "<", a letter or "/", and later a ">".
bool looksLikeHtml(const QString &text);
// The full clean-up, then without images with embedded data or export placeholders and without
// empty paragraphs.
QString stripInlineDataImages(const QString &html);

} // namespace vardek
