// The formula converter of message rendering: TeX to SVG through MathJax 3,
// bundled by the build (bundle.mjs, through esbuild) into one module that a
// QJSEngine imports. It
// defines one global function, velmoraTexToSvg(tex), that returns the SVG
// text of the formula set in display mode. Only the "base" and "ams" TeX
// packages are loaded and nothing is ever fetched.
var mathjax = require('mathjax-full/js/mathjax.js').mathjax;
var TeX = require('mathjax-full/js/input/tex.js').TeX;
var SVG = require('mathjax-full/js/output/svg.js').SVG;
var liteAdaptor = require('mathjax-full/js/adaptors/liteAdaptor.js').liteAdaptor;
var RegisterHTMLHandler = require('mathjax-full/js/handlers/html.js').RegisterHTMLHandler;
require('mathjax-full/js/input/tex/base/BaseConfiguration.js');
require('mathjax-full/js/input/tex/ams/AmsConfiguration.js');

var adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

var tex = new TeX({
  packages: ['base', 'ams'],
  processEscapes: false,
  processRefs: true,
  processEnvironments: true,
  tags: 'none',
  tagSide: 'right',
  tagIndent: '0.8em',
  useLabelIds: true,
  maxMacros: 10000,
  maxBuffer: 5 * 1024
});
var svg = new SVG({
  fontCache: 'local',
  internalSpeechTitles: true,
  localID: null,
  titleID: 0,
  scale: 1,
  minScale: 0.5,
  mtextInheritFont: false,
  merrorInheritFont: false,
  merrorFont: 'serif',
  mtextFont: '',
  mathmlSpacing: false,
  skipAttributes: {},
  exFactor: 0.5,
  displayAlign: 'center',
  displayIndent: '0'
});
var html = mathjax.document('', {InputJax: tex, OutputJax: svg});

globalThis.velmoraTexToSvg = function (source) {
  var node = html.convert(String(source), {display: true, em: 16, ex: 8, lineWidth: 100000, scale: 1});
  return adaptor.innerHTML(node);
};
