// Bundles the formula converter (tex-svg-entry.cjs) into one script for the
// application's script engine:
//
//   node bundle.mjs ENTRY OUTFILE
//
// MathJax's attribute lists are changed in one place. Each list is four
// objects, each the prototype of the next (explicit, inherited, default and
// global values), and MathJax adds properties to the default and inherited
// layers after they became prototypes. Qt's engine answers every property
// added to a prototype by walking all the object shapes it knows, which took
// nine tenths of a conversion's time. Here the default layer is filled before
// it becomes a prototype, and the explicit layer is a plain object that a
// lookup reads before the inherited one: every lookup returns what it did.
import { build } from 'esbuild';
import fs from 'node:fs';

const [entry, outfile] = process.argv.slice(2);

const replacements = [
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

const attributeLists = {
  name: 'attribute-lists',
  setup(bundler) {
    bundler.onLoad({ filter: /[\\/]core[\\/]MmlTree[\\/]Attributes\.js$/ }, (args) => {
      let source = fs.readFileSync(args.path, 'utf8');
      for (const [from, to] of replacements) {
        if (!source.includes(from))
          throw new Error(`${args.path} is not the one this build changes (another MathJax version?)`);
        source = source.replace(from, to);
      }
      return { contents: source, loader: 'js' };
    });
  },
};

await build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: 'iife',
  target: 'es2016',
  platform: 'neutral',
  mainFields: ['main'],
  minifyWhitespace: true,
  logLevel: 'warning',
  // Qt 6.4's script engine has no globalThis.
  banner: { js: 'var globalThis = (function () { return this; })();' },
  plugins: [attributeLists],
});
