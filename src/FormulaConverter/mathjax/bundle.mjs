// Bundles the formula converter (tex-svg-entry.cjs) into one script for the
// application's script engine:
//
//   node bundle.mjs ENTRY OUTFILE
//
// The script is an ECMAScript module, which the application imports
// (QJSEngine::importModule) rather than evaluates: Qt's engine compiles what
// QJSEngine::evaluate runs without its property lookup caches, so every
// property read took the engine's slow path; imported, a conversion takes a
// fifth less time.
//
// Two changes make MathJax several times faster in Qt's script engine, with
// the same output.
//
// Its attribute lists are changed in one place. Each list is four
// objects, each the prototype of the next (explicit, inherited, default and
// global values), and MathJax adds properties to the default and inherited
// layers after they became prototypes. Qt's engine answers every property
// added to a prototype by walking all the object shapes it knows, which took
// three quarters of a conversion's time. Here the default layer is filled before
// it becomes a prototype, and the explicit layer is a plain object that a
// lookup reads before the inherited one: every lookup returns what it did.
//
// And the helpers its ES5 build loops, destructures and spreads through take
// arrays the short way: over an array, __values steps through it by index
// with one object of a class of its own (a new closure and two objects for
// each loop took a tenth of a conversion), __read hands the array itself to
// the destructuring or spread it stands for (which only read it), and
// __spreadArray copies it once; through the iteration protocol, Qt's engine
// took a third of the rest.
import { build } from 'esbuild';
import fs from 'node:fs';

const [entry, outfile] = process.argv.slice(2);

const attributeReplacements = [
  [
    `        this.defaults = Object.create(global);
        this.inherited = Object.create(this.defaults);
        this.attributes = Object.create(this.inherited);
        Object.assign(this.defaults, defaults);`,
    `        this.defaults = Object.create(global);
        Object.assign(this.defaults, defaults);
        this.inherited = Object.create(this.defaults);
        this.attributes = {};`,
  ],
  [
    `        var value = this.attributes[name];
        if (value === exports.INHERIT) {`,
    `        var value = this.attributes.hasOwnProperty(name) ? this.attributes[name] : this.inherited[name];
        if (value === exports.INHERIT) {`,
  ],
];

const helperReplacements = [
  [
    `var __values = (this && this.__values) || function(o) {
    var s = typeof Symbol === "function" && Symbol.iterator, m = s && o[s], i = 0;`,
    `var __values = (this && this.__values) || function(o) {
    if (Array.isArray(o)) return new __velmoraArraySteps(o);
    var s = typeof Symbol === "function" && Symbol.iterator, m = s && o[s], i = 0;`,
  ],
  [
    `var __read = (this && this.__read) || function (o, n) {
    var m = typeof Symbol === "function" && o[Symbol.iterator];`,
    `var __read = (this && this.__read) || function (o, n) {
    if (Array.isArray(o)) return o;
    var m = typeof Symbol === "function" && o[Symbol.iterator];`,
  ],
  [
    `var __spreadArray = (this && this.__spreadArray) || function (to, from, pack) {`,
    `var __spreadArray = (this && this.__spreadArray) || function (to, from, pack) {
    if (!pack && arguments.length === 3 && Array.isArray(from)) return to.concat(from);`,
  ],
];

// The steps through an array that __values hands out: one object, its own
// step, with next() shared by all.
const arraySteps = `function __velmoraArraySteps(o) { this.o = o; this.at = 0; this.value = void 0; this.done = false; }
__velmoraArraySteps.prototype.next = function () {
    if (this.at < this.o.length) this.value = this.o[this.at++];
    else { this.value = void 0; this.done = true; }
    return this;
};`;

function replaced(path, source, replacements, required) {
  for (const [from, to] of replacements) {
    if (!source.includes(from)) {
      if (required)
        throw new Error(`${path} is not the one this build changes (another MathJax version?)`);
      continue;
    }
    source = source.split(from).join(to);
  }
  return source;
}

const fasterMathJax = {
  name: 'faster-mathjax',
  setup(bundler) {
    bundler.onLoad({ filter: /[\\/]mathjax-full[\\/]js[\\/].*\.js$/ }, (args) => {
      let source = fs.readFileSync(args.path, 'utf8');
      if (/[\\/]core[\\/]MmlTree[\\/]Attributes\.js$/.test(args.path))
        source = replaced(args.path, source, attributeReplacements, true);
      source = replaced(args.path, source, helperReplacements, false);
      return { contents: source, loader: 'js' };
    });
  },
};

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: 'esm',
  target: 'es2016',
  platform: 'neutral',
  mainFields: ['main'],
  minifyWhitespace: true,
  logLevel: 'warning',
  // Qt 6.4's script engine has no globalThis; module code is strict, where
  // only a function made by the Function constructor sees the global object
  // as its this.
  banner: { js: "var globalThis = Function('return this')();\n" + arraySteps },
  plugins: [fasterMathJax],
});
