// The formula converter's bundle in Node's engine, for bench_formula_conversion:
// imports the bundle as the converter does, warms up on 50 formulas of its
// own, then converts each line of the formulas file once and prints, as one
// JSON line, the process's CPU over those conversions (user and system, all
// its threads: the collector's and the compiler's too) and their wall time,
// in milliseconds.
//
//   node bench/formula_node.mjs BUNDLE.mjs FORMULAS.txt
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [bundle, list] = process.argv.slice(2);
await import(pathToFileURL(bundle).href);
const convert = globalThis.velmoraTexToSvg;
if (typeof convert !== 'function') {
  console.error('the bundle has no entry point');
  process.exit(1);
}
for (let i = 0; i < 50; ++i)
  convert(`y^{${i}}`);
const formulas = readFileSync(list, 'utf8').split('\n').filter((line) => line.length > 0);
let empty = 0;
const cpu = process.cpuUsage();
const start = process.hrtime.bigint();
for (const formula of formulas) {
  if (!String(convert(formula)).startsWith('<svg'))
    ++empty;
}
const wall = Number(process.hrtime.bigint() - start) / 1e6;
const used = process.cpuUsage(cpu);
console.log(JSON.stringify({ cpu: (used.user + used.system) / 1000, wall, count: formulas.length, empty }));
