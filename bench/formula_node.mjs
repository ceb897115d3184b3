// The formula converter's bundle in Node's engine, for bench_formula_conversion:
// imports the bundle as the application does, warms up on formulas of its own,
// then converts each line of the formulas file once and prints the total and
// the median time of a conversion, in milliseconds, as one JSON line.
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
const times = [];
let empty = 0;
for (const formula of formulas) {
  const start = process.hrtime.bigint();
  const svg = String(convert(formula));
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
  if (!svg.startsWith('<svg'))
    ++empty;
}
const total = times.reduce((a, b) => a + b, 0);
times.sort((a, b) => a - b);
console.log(JSON.stringify({ total, median: times[Math.floor(times.length / 2)], count: times.length, empty }));
