// The official TypeScript SDK's MCP client against server-everything over
// stdio, driven by the benchmark in turns with the other clients: connects,
// prints one JSON line with the connect time; then for each line N
// read from standard input makes N warm "echo" calls and prints one JSON line
// with their CPU time (the whole process, user and kernel) and wall time in
// microseconds. Usage: node mcp_sdk_client.mjs SERVER_SCRIPT
import { createInterface } from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [server] = process.argv.slice(2);
const start = performance.now();
const transport = new StdioClientTransport({ command: process.execPath, args: [server, 'stdio'], stderr: 'ignore' });
const client = new Client({ name: 'bench', version: '1.0.0' });
await client.connect(transport);
await client.listTools();
const connectMs = performance.now() - start;
console.log(JSON.stringify({ connectMs }));
for await (const line of createInterface({ input: process.stdin })) {
  const calls = Number(line);
  const cpu0 = process.cpuUsage();
  const wall0 = performance.now();
  for (let i = 0; i < calls; ++i) await client.callTool({ name: 'echo', arguments: { message: 'hi' } });
  const cpu = process.cpuUsage(cpu0);
  const wallUs = (performance.now() - wall0) * 1000;
  console.log(JSON.stringify({ cpuUs: cpu.user + cpu.system, wallUs }));
}
await client.close();
