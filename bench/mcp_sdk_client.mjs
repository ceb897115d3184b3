// The official TypeScript SDK's MCP client against server-everything over
// stdio: connect time, then CPU and wall time per warm "echo" call. Prints one
// JSON line. Usage: node mcp_sdk_client.mjs SERVER_SCRIPT CALLS
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [server, callsText] = process.argv.slice(2);
const calls = Number(callsText ?? 2000);
const start = performance.now();
const transport = new StdioClientTransport({ command: process.execPath, args: [server, 'stdio'], stderr: 'ignore' });
const client = new Client({ name: 'bench', version: '1.0.0' });
await client.connect(transport);
await client.listTools();
const connectMs = performance.now() - start;
for (let i = 0; i < 200; ++i) await client.callTool({ name: 'echo', arguments: { message: 'hi' } });
const cpu0 = process.cpuUsage();
const wall0 = performance.now();
for (let i = 0; i < calls; ++i) await client.callTool({ name: 'echo', arguments: { message: 'hi' } });
const cpu = process.cpuUsage(cpu0);
const wallMs = performance.now() - wall0;
console.log(JSON.stringify({ connectMs, cpuUsPerCall: (cpu.user + cpu.system) / calls, wallUsPerCall: (wallMs * 1000) / calls }));
await client.close();
