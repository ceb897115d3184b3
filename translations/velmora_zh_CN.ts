<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutScreen</name>
    <message>
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>About Velmora</source>
        <translation>关于 Velmora</translation>
    </message>
</context>
<context>
    <name>AccessibilityStatusComponent</name>
    <message>
        <source>Accessibility permission is required</source>
        <translation>需要辅助功能权限</translation>
    </message>
    <message>
        <source>Accessibility permission granted</source>
        <translation>已获得辅助功能权限</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>AccessibleElementHelper</name>
    <message>
        <source>Cannot read the text value</source>
        <translation>无法获取文本值</translation>
    </message>
    <message>
        <source>Cannot set the new text value</source>
        <translation>无法设置新的文本值</translation>
    </message>
</context>
<context>
    <name>Accounts</name>
    <message>
        <source>The team server sent a reply that is not valid JSON.</source>
        <translation>团队服务器返回的回复不是有效的 JSON。</translation>
    </message>
    <message>
        <source>The team server sent a reply that is not what Velmora expected.</source>
        <translation>团队服务器返回了 Velmora 无法识别的回复。</translation>
    </message>
    <message>
        <source>The cloud sent a reply that is not valid JSON.</source>
        <translation>云服务返回的回复不是有效的 JSON。</translation>
    </message>
    <message>
        <source>The cloud sent a reply that is not what Velmora expected.</source>
        <translation>云服务返回了 Velmora 无法识别的回复。</translation>
    </message>
</context>
<context>
    <name>AcknowledgementsScreen</name>
    <message>
        <source>Acknowledgements</source>
        <translation>致谢</translation>
    </message>
    <message>
        <source>This application makes use of the following third party libraries:</source>
        <translation>本应用使用了以下第三方库：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>AddKeySheet</name>
    <message>
        <source>Add Key</source>
        <translation>添加密钥</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>sk-****</source>
        <translation>sk-****</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>正在保存</translation>
    </message>
</context>
<context>
    <name>AddPromptSheet</name>
    <message>
        <source>Change prompt</source>
        <translation>修改提示词</translation>
    </message>
    <message>
        <source>Create prompt</source>
        <translation>新建提示词</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示词</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>AddTeamScreen</name>
    <message>
        <source>Run Server</source>
        <translation>运行服务器</translation>
    </message>
    <message>
        <source>Domain</source>
        <translation>域名</translation>
    </message>
    <message>
        <source>Plain HTTP: the tokens, the API keys and the conversations of the team cross the network unencrypted. Use it on a network that is yours alone.</source>
        <translation>明文 HTTP：团队的令牌、API Key 和对话都会未经加密地在网络上传输。请仅在完全属于您自己的网络中使用。</translation>
    </message>
    <message>
        <source>Connect Server</source>
        <translation>连接服务器</translation>
    </message>
    <message>
        <source>Root Token</source>
        <translation>根令牌</translation>
    </message>
    <message>
        <source>****-****-****-****</source>
        <translation>****-****-****-****</translation>
    </message>
    <message>
        <source>Connect without encryption?</source>
        <translation>以未加密方式连接？</translation>
    </message>
    <message>
        <source>%1 is a plain HTTP address. The root token, the tokens of the members, the API keys you add and every conversation sent through this team would cross the network unencrypted, readable by anyone on the way. Use an HTTPS address unless this network is yours alone.</source>
        <translation>%1 是明文 HTTP 地址。根令牌、成员的令牌、您添加的 API Key 以及通过此团队发送的每段对话都会未经加密地在网络上传输，途中任何人都能读取。除非该网络完全属于您自己，否则请使用 HTTPS 地址。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Connect Anyway</source>
        <translation>仍然连接</translation>
    </message>
    <message>
        <source>The team could not be stored</source>
        <translation>无法保存团队</translation>
    </message>
    <message>
        <source>%1
Keep this root token: the server accepts no other administrator, and this is its only copy.</source>
        <translation>%1
请妥善保存此根令牌：服务器不接受其他管理员，而且这是它唯一的副本。</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>文档</translation>
    </message>
</context>
<context>
    <name>AddUserSheet</name>
    <message>
        <source>Add User</source>
        <translation>添加用户</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>正在保存</translation>
    </message>
</context>
<context>
    <name>AlertDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>ApiKeyInput</name>
    <message>
        <source>Key</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
</context>
<context>
    <name>ApiKeyWelcomeScreen</name>
    <message>
        <source>You need a %1 account to continue</source>
        <translation>您需要一个 %1 账号才能继续</translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation>打开 %1</translation>
    </message>
    <message>
        <source>Click &lt;b&gt;Create new secret key&lt;/b&gt;</source>
        <translation>点击 &lt;b&gt;Create new secret key&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Copy &amp; Paste your API Key</source>
        <translation>复制并粘贴您的 API Key</translation>
    </message>
    <message>
        <source>API Key</source>
        <translation>API Key</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>开始使用</translation>
    </message>
</context>
<context>
    <name>AppError</name>
    <message>
        <source>Insufficient Quota</source>
        <translation>额度不足</translation>
    </message>
    <message>
        <source>No service found</source>
        <translation>未找到可用服务</translation>
    </message>
</context>
<context>
    <name>AssistantMessageRow</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>AttributedCodeView</name>
    <message>
        <source>Copy code</source>
        <translation>复制代码</translation>
    </message>
</context>
<context>
    <name>AudioRecorder</name>
    <message>
        <source>The microphone could not be opened: %1</source>
        <translation>无法打开麦克风：%1</translation>
    </message>
    <message>
        <source>No microphone was found.</source>
        <translation>未找到麦克风。</translation>
    </message>
    <message>
        <source>The microphone could not be opened.</source>
        <translation>无法打开麦克风。</translation>
    </message>
</context>
<context>
    <name>AutoCompleteLoadingView</name>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>AutoCompleteNoticeView</name>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AutoCompleteSettingScreen</name>
    <message>
        <source>Enable Keyboard Extension</source>
        <translation>启用键盘扩展</translation>
    </message>
    <message>
        <source>Trigger shortcut</source>
        <translation>触发快捷键</translation>
    </message>
    <message>
        <source>Save messages in conversation</source>
        <translation>将消息保存到对话中</translation>
    </message>
    <message>
        <source>The trigger shortcut is not available in this session: Velmora cannot hear keys pressed in other applications here.</source>
        <translation>触发快捷键在当前桌面会话中不可用：Velmora 在这里无法接收在其他应用中按下的按键。</translation>
    </message>
    <message>
        <source>How to use</source>
        <translation>使用方法</translation>
    </message>
    <message>
        <source>Press **%1** to trigger auto complete</source>
        <translation>按 **%1** 触发自动补全</translation>
    </message>
    <message>
        <source>Please note that some applications and web pages may not support this feature</source>
        <translation>请注意，部分应用和网页可能不支持此功能</translation>
    </message>
    <message>
        <source>Type **/chat prompt** in any input boxes of other app or web pages</source>
        <translation>在其他应用或网页的任意输入框中输入 **/chat 提示词**</translation>
    </message>
</context>
<context>
    <name>AutoCompletionAppNameView</name>
    <message>
        <source>Unidentifiable application</source>
        <translation>未能识别应用</translation>
    </message>
</context>
<context>
    <name>AutoCompletionContentTextEditor</name>
    <message>
        <source>Input prompt</source>
        <translation>输入提示词</translation>
    </message>
</context>
<context>
    <name>AutoCompletionFloatWindowView</name>
    <message>
        <source>Rewrite</source>
        <translation>重写</translation>
    </message>
    <message>
        <source>Preview results...</source>
        <translation>预览结果…</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Insert into %1</source>
        <translation>插入到 %1</translation>
    </message>
</context>
<context>
    <name>AutoCompletionPreviewButton</name>
    <message>
        <source>Preview result</source>
        <translation>预览结果</translation>
    </message>
</context>
<context>
    <name>AutoCompletionResultWindow</name>
    <message>
        <source>Autocompletion</source>
        <translation>自动补全</translation>
    </message>
</context>
<context>
    <name>AutocompletionCloseButton</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AutocompletionPromptButton</name>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
</context>
<context>
    <name>AutocompletionSplitButton</name>
    <message>
        <source>%1 Options</source>
        <translation>%1选项</translation>
    </message>
</context>
<context>
    <name>AutocompletionTranslateButton</name>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>AzureTTSSettingScreen</name>
    <message>
        <source>Azure</source>
        <translation>Azure</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Region</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Validate &amp; Save</source>
        <translation>验证并保存</translation>
    </message>
    <message>
        <source>Azure TTS Service</source>
        <translation>Azure TTS 服务</translation>
    </message>
    <message>
        <source>Voice</source>
        <translation>音色</translation>
    </message>
    <message>
        <source>Please select from the list below:</source>
        <translation>请从下面的列表中选择：</translation>
    </message>
    <message>
        <source>Select Voice</source>
        <translation>选择音色</translation>
    </message>
    <message>
        <source>Remove Voice</source>
        <translation>移除音色</translation>
    </message>
    <message>
        <source>Add Voice</source>
        <translation>添加音色</translation>
    </message>
    <message>
        <source>Speech</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>女声</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>男声</translation>
    </message>
    <message>
        <source>Neutral</source>
        <translation>中性</translation>
    </message>
    <message>
        <source>Validate &amp; Save a key, and the voices of the service show here.</source>
        <translation>验证并保存密钥后，服务的语音会显示在这里。</translation>
    </message>
</context>
<context>
    <name>BlendPlay</name>
    <message>
        <source>Hello there, let’s talk and talk</source>
        <translation>你好哦哦交流交流</translation>
    </message>
</context>
<context>
    <name>BlurBottomText</name>
    <message>
        <source>Fold Output</source>
        <translation>收起输出</translation>
    </message>
    <message>
        <source>Unfold Output</source>
        <translation>展开输出</translation>
    </message>
</context>
<context>
    <name>BottomBar</name>
    <message>
        <source>Write a message...</source>
        <translation>输入消息…</translation>
    </message>
    <message>
        <source>Start new topic</source>
        <translation>开始新话题</translation>
    </message>
    <message>
        <source>New Topic</source>
        <translation>新话题</translation>
    </message>
    <message>
        <source>Stop generating</source>
        <translation>停止生成</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Images (%1)</source>
        <translation>图片 (%1)</translation>
    </message>
    <message>
        <source>Choose Image</source>
        <translation>选择图片</translation>
    </message>
</context>
<context>
    <name>BottomBarMockup</name>
    <message>
        <source>Cheer Me Up</source>
        <translation>夸夸</translation>
    </message>
</context>
<context>
    <name>BuiltInTools</name>
    <message>
        <source>System Tools</source>
        <translation>系统工具</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>日历</translation>
    </message>
    <message>
        <source>Manage your calendars.</source>
        <translation>管理您的日历。</translation>
    </message>
    <message>
        <source>Geo Location</source>
        <translation>地理位置</translation>
    </message>
    <message>
        <source>Provide your location</source>
        <translation>提供您的位置</translation>
    </message>
    <message>
        <source>OpenStreetMap</source>
        <translation>OpenStreetMap</translation>
    </message>
    <message>
        <source>Reminders</source>
        <translation>提醒事项</translation>
    </message>
    <message>
        <source>Manage your reminders.</source>
        <translation>管理您的提醒事项。</translation>
    </message>
    <message>
        <source>💭 Thought</source>
        <translation>💭 思考</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
</context>
<context>
    <name>BusinessIntroView</name>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Team Edition</source>
        <translation>团队版</translation>
    </message>
    <message>
        <source>One API key serves your whole team</source>
        <translation>仅需一个 API Key 即可让整个团队享受服务</translation>
    </message>
    <message>
        <source>Private Deployment</source>
        <translation>私有部署</translation>
    </message>
    <message>
        <source>You keep full control of your data</source>
        <translation>您完全掌握数据安全</translation>
    </message>
    <message>
        <source>Super Simple</source>
        <translation>超级简单</translation>
    </message>
    <message>
        <source>Deploy it with a single command</source>
        <translation>只需一行命令即可完成部署</translation>
    </message>
    <message>
        <source>API Key Management</source>
        <translation>API Key 管理</translation>
    </message>
    <message>
        <source>Manage your API keys, and add several to take turns</source>
        <translation>管理您的 API Key，可以添加多个来轮询</translation>
    </message>
    <message>
        <source>User Management</source>
        <translation>用户管理</translation>
    </message>
    <message>
        <source>Manage and invite the users of Velmora</source>
        <translation>使用 Velmora 管理和邀请用户来使用</translation>
    </message>
    <message>
        <source>Join in Seconds</source>
        <translation>快速接入</translation>
    </message>
    <message>
        <source>Every member of your team joins with Velmora in seconds</source>
        <translation>您的团队成员都可以使用 Velmora 快速接入</translation>
    </message>
</context>
<context>
    <name>BusinessScreenPage</name>
    <message>
        <source>Business</source>
        <translation>团队版</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Add Backend</source>
        <translation>添加后端</translation>
    </message>
    <message>
        <source>Hello, World!</source>
        <translation>你好，世界！</translation>
    </message>
</context>
<context>
    <name>ChatRowRules</name>
    <message>
        <source>Stopped before the end</source>
        <translation>已停止生成</translation>
    </message>
    <message>
        <source>Cut off by an error</source>
        <translation>因出错而中断</translation>
    </message>
    <message>
        <source>Cut off</source>
        <translation>已中断</translation>
    </message>
</context>
<context>
    <name>ClaudeMessage</name>
    <message>
        <source>type is not document</source>
        <translation>type 不是 document</translation>
    </message>
</context>
<context>
    <name>CloseButton</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CloudRecentChargesScreen</name>
    <message>
        <source>Recent Usages</source>
        <translation>最近用量</translation>
    </message>
</context>
<context>
    <name>CloudRecordList</name>
    <message>
        <source>Not signed in</source>
        <translation>未登录</translation>
    </message>
    <message>
        <source>Sign in to Velmora Cloud to see what your account used.</source>
        <translation>登录 Velmora Cloud 即可查看您账号的用量。</translation>
    </message>
    <message>
        <source>Could not load the list</source>
        <translation>无法加载列表</translation>
    </message>
    <message>
        <source>The cloud did not answer as expected. Check the connection and try again.</source>
        <translation>云服务未按预期响应。请检查网络连接后重试。</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>CloudUsageScreen</name>
    <message>
        <source>Subscription</source>
        <translation>订阅</translation>
    </message>
    <message>
        <source>Not signed in to Velmora Cloud</source>
        <translation>未登录 Velmora Cloud</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>总计</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
    <message>
        <source>Having Problem?</source>
        <translation>遇到问题？</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>对话</translation>
    </message>
    <message>
        <source>Transcription</source>
        <translation>转写</translation>
    </message>
    <message>
        <source>Speech</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Embedding</source>
        <translation>嵌入</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
</context>
<context>
    <name>CodeBlockText</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>CompatibleSettingsScreen</name>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Provider name</source>
        <translation>服务商名称</translation>
    </message>
    <message>
        <source>Base URL</source>
        <translation>Base URL</translation>
    </message>
    <message>
        <source>Key (optional)</source>
        <translation>密钥（可选）</translation>
    </message>
    <message>
        <source>Authentication Header (optional)</source>
        <translation>认证请求头（可选）</translation>
    </message>
    <message>
        <source>Use Responses API</source>
        <translation>使用 Responses API</translation>
    </message>
    <message>
        <source>Send the key over http</source>
        <translation>通过 HTTP 发送密钥</translation>
    </message>
    <message>
        <source>For a server elsewhere on your network without https: the key then travels unencrypted, and anyone on the way can read it.</source>
        <translation>适用于局域网中未启用 HTTPS 的服务器：密钥将以未加密方式传输，途中任何人都能读取。</translation>
    </message>
</context>
<context>
    <name>ConfirmProviderView</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ConversationAlerts</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Get Started with AI</source>
        <translation>开始使用 AI</translation>
    </message>
    <message>
        <source>Use My Accounts</source>
        <translation>使用我的账号</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>下载模型</translation>
    </message>
    <message>
        <source>AI Features &amp; Privacy</source>
        <translation>AI 功能与隐私</translation>
    </message>
    <message>
        <source>Agree &amp; Continue</source>
        <translation>同意并继续</translation>
    </message>
</context>
<context>
    <name>ConversationMenu</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Change prompt</source>
        <translation>修改提示词</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Context Messages</source>
        <translation>上下文消息</translation>
    </message>
    <message>
        <source>Read Aloud</source>
        <translation>朗读</translation>
    </message>
    <message>
        <source>Delete Messages</source>
        <translation>删除消息</translation>
    </message>
    <message>
        <source>All Messages</source>
        <translation>全部消息</translation>
    </message>
    <message>
        <source>Unarchive</source>
        <translation>取消归档</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>归档</translation>
    </message>
</context>
<context>
    <name>ConversationScreen</name>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
    <message>
        <source>Error from %1(%2)</source>
        <translation>来自 %1(%2) 的错误</translation>
    </message>
    <message>
        <source>Your selected model %1 is not available</source>
        <translation>您选择的模型 %1 不可用</translation>
    </message>
    <message>
        <source>It is not allowed to use white spaces or new lines in a shortcut.</source>
        <translation>快捷指令中不能包含空格或换行。</translation>
    </message>
    <message>
        <source>Use only English characters and numbers as the shortcut name.</source>
        <translation>快捷指令名称只能使用英文字母和数字。</translation>
    </message>
    <message>
        <source>This app uses %1 to generate responses.

To provide this service, the text you input will be sent to %1 for processing.

Your data is not used for training their models.</source>
        <translation>本应用使用 %1 生成回复。

为提供此服务，您输入的文字将发送至 %1 进行处理。

您的数据不会被用于训练其模型。</translation>
    </message>
    <message>
        <source>This app uses %1 to generate responses.

To provide this service, the text you input will be sent to %1 for processing.</source>
        <translation>本应用使用 %1 生成回复。

为提供此服务，您输入的文字将发送至 %1 进行处理。</translation>
    </message>
    <message>
        <source>%1  (default)</source>
        <translation>%1（默认）</translation>
    </message>
</context>
<context>
    <name>ConversationTitleBar</name>
    <message>
        <source>Switch Model</source>
        <translation>切换模型</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>CopyOrShare</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
</context>
<context>
    <name>CustomModelsSection</name>
    <message>
        <source>Custom models (optional)</source>
        <translation>自定义模型（可选）</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Input new model name</source>
        <translation>输入新模型名称</translation>
    </message>
    <message>
        <source>Choose models from provider</source>
        <translation>从服务商选择模型</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Browse models from provider</source>
        <translation>浏览服务商的模型</translation>
    </message>
    <message>
        <source>Remove custom model %1</source>
        <translation>移除自定义模型 %1</translation>
    </message>
</context>
<context>
    <name>CustomPromptsView</name>
    <message>
        <source>Custom Conversation Prompts</source>
        <translation>自定义对话提示词</translation>
    </message>
    <message>
        <source>You can customize the conversation topic, or choose one from the library we provide</source>
        <translation>您可以自定义对话主题，也可以从我们提供的提示词库中选择</translation>
    </message>
</context>
<context>
    <name>DefaultNewChat</name>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
</context>
<context>
    <name>DeploymentsSection</name>
    <message>
        <source>Deployments</source>
        <translation>部署</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Endpoint</source>
        <translation>端点</translation>
    </message>
    <message>
        <source>Model name</source>
        <translation>模型名称</translation>
    </message>
    <message>
        <source>Add Deployment</source>
        <translation>添加部署</translation>
    </message>
    <message>
        <source>Add model mapping</source>
        <translation>添加模型映射</translation>
    </message>
</context>
<context>
    <name>DesktopShortcutNote</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>DesktopShortcuts</name>
    <message>
        <source>Dictation</source>
        <translation>听写</translation>
    </message>
    <message>
        <source>Open the quick-access panel</source>
        <translation>打开快速访问面板</translation>
    </message>
    <message>
        <source>Open the autocompletion window</source>
        <translation>打开自动补全窗口</translation>
    </message>
    <message>
        <source>Open the suggestion window</source>
        <translation>打开建议窗口</translation>
    </message>
</context>
<context>
    <name>DismissSheetButton</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>EndpointCaption</name>
    <message>
        <source>Requests go to %1</source>
        <translation>请求将发送至 %1</translation>
    </message>
</context>
<context>
    <name>ErrorAlertDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>FileImageItem</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>FileImageMessageView</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>FileImageView</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>GeneralSettingsScreen</name>
    <message>
        <source>Chat</source>
        <translation>对话</translation>
    </message>
    <message>
        <source>Default Model</source>
        <translation>默认模型</translation>
    </message>
    <message>
        <source>Default Chat</source>
        <translation>默认对话</translation>
    </message>
    <message>
        <source>Context Messages</source>
        <translation>上下文消息</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>字号</translation>
    </message>
    <message>
        <source>Render Markdown</source>
        <translation>渲染 Markdown</translation>
    </message>
    <message>
        <source>Voice Recognition</source>
        <translation>语音识别</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>DNS Over HTTPS</source>
        <translation>DNS over HTTPS</translation>
    </message>
    <message>
        <source>HTTPS Proxy</source>
        <translation>HTTPS 代理</translation>
    </message>
    <message>
        <source>The models you can use are limited in your region. &lt;a href=&quot;%1&quot;&gt;Learn more&lt;/a&gt;</source>
        <translation>由于您所在的地区可用模型受到限制，&lt;a href=&quot;%1&quot;&gt;查看更多&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>GeneratingHUDView</name>
    <message>
        <source>Generating</source>
        <translation>正在生成</translation>
    </message>
</context>
<context>
    <name>GrammarIssue</name>
    <message>
        <source>Grammar</source>
        <translation>语法</translation>
    </message>
    <message>
        <source>Spelling</source>
        <translation>拼写</translation>
    </message>
    <message>
        <source>Punctuation</source>
        <translation>标点</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>风格</translation>
    </message>
</context>
<context>
    <name>GrammarResultView</name>
    <message>
        <source>Checking grammar...</source>
        <extracomment>Grammar check in progress</extracomment>
        <translation>正在检查语法…</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>No grammar issues found</source>
        <extracomment>Grammar check result with no issues</extracomment>
        <translation>未发现语法问题</translation>
    </message>
    <message>
        <source>Found 1 issue</source>
        <extracomment>Grammar check result issue count</extracomment>
        <translation>发现 1 个问题</translation>
    </message>
    <message numerus="yes">
        <source>Found %n issues</source>
        <translation>
            <numerusform>发现 %n 个问题</numerusform>
        </translation>
    </message>
    <message>
        <source>Corrected Text</source>
        <extracomment>Section title for corrected text</extracomment>
        <translation>修改后的文本</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>HelpScreen</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Quick Chat:
`velmora://conversations?message=Hello`

Conversation:
`velmora://conversations/CONVERSATION_TITLE?message=Hello`</source>
        <translation>随便聊聊：
`velmora://conversations?message=Hello`

其它对话：
`velmora://conversations/对话标题?message=Hello`</translation>
    </message>
    <message>
        <source>How to get an API key</source>
        <translation>如何获得 API Key</translation>
    </message>
    <message>
        <source>Apply for an API key and create it on OpenAI&apos;s website:
[%1](%1)</source>
        <translation>请在 OpenAI 官网申请并创建 API Key：
[%1](%1)</translation>
    </message>
    <message>
        <source>What do “context messages” mean?</source>
        <translation>“上下文消息”是什么意思？</translation>
    </message>
    <message>
        <source>This setting matters if you want the model to remember what you said.

The model remembers what you said because every new message is sent together with your earlier messages and its replies, so that it can carry on from the conversation so far.

But sending more context messages uses more tokens: set it to suit what the conversation is for.</source>
        <translation>如果您想让 ChatGPT 记住您说过的话，那么这个选项至关重要。

ChatGPT 能记住您说过的话的原理是：每次发送新消息时都要把之前的您发送话和 ChatGPT 的回复都一并发过去，这样 ChatGPT 就能根据以前的对话继续下去。

但发送过多的上下文消息会消耗更多的 Token，所以请根据您的对话目的设置该参数。</translation>
    </message>
</context>
<context>
    <name>HuggingFaceModelService</name>
    <message>
        <source>Online search failed, only local models are used: %1</source>
        <translation>在线搜索失败，仅使用本地模型: %1</translation>
    </message>
</context>
<context>
    <name>IconPickerSheet</name>
    <message>
        <source>Icon</source>
        <translation>图标</translation>
    </message>
</context>
<context>
    <name>ImageControlsPage</name>
    <message>
        <source>Size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Larger images take longer and cost more.</source>
        <translation>图片越大，生成越慢，费用也越高。</translation>
    </message>
</context>
<context>
    <name>ImageGenerationInputBar</name>
    <message>
        <source>Select Model</source>
        <translation>选择模型</translation>
    </message>
    <message>
        <source>Type prompt</source>
        <translation>输入提示词</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>No provider lists a model that draws images</source>
        <translation>没有服务商提供可以生成图片的模型</translation>
    </message>
</context>
<context>
    <name>ImageGenerationPanelView</name>
    <message>
        <source>Select Model</source>
        <translation>选择模型</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示词</translation>
    </message>
    <message>
        <source>Describe the image</source>
        <translation>描述您想要的图片</translation>
    </message>
    <message>
        <source>Generating</source>
        <translation>正在生成</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
    <message>
        <source>No provider lists a model that draws images</source>
        <translation>没有服务商提供可以生成图片的模型</translation>
    </message>
</context>
<context>
    <name>ImageGenerationScreen</name>
    <message>
        <source>No service found: no provider you set up can make images with this model.</source>
        <translation>未找到可用服务：您设置的服务商都无法用此模型生成图片。</translation>
    </message>
    <message>
        <source>Your generated images will appear here.</source>
        <translation>生成的图片将显示在这里。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Error from %1</source>
        <translation>来自 %1 的错误</translation>
    </message>
</context>
<context>
    <name>ImageGenerationViewModel</name>
    <message>
        <source>The service sent no image that could be read.</source>
        <translation>服务未返回可读取的图片。</translation>
    </message>
    <message>
        <source>The image could not be saved there.</source>
        <translation>无法将图片保存到该位置。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>ImageItemView</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>在文件夹中显示</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>ImagePickButton</name>
    <message>
        <source>Choose Image</source>
        <translation>选择图片</translation>
    </message>
</context>
<context>
    <name>ImagePreview</name>
    <message>
        <source>Close Preview</source>
        <translation>关闭预览</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图片</translation>
    </message>
</context>
<context>
    <name>InfoButtonView</name>
    <message>
        <source>Info</source>
        <translation>信息</translation>
    </message>
</context>
<context>
    <name>InnerPopoverContent</name>
    <message>
        <source>Option A</source>
        <translation>选项 A</translation>
    </message>
    <message>
        <source>Option A clicked</source>
        <translation>选项 A 被点击</translation>
    </message>
    <message>
        <source>Option B</source>
        <translation>选项 B</translation>
    </message>
    <message>
        <source>Option B clicked</source>
        <translation>选项 B 被点击</translation>
    </message>
    <message>
        <source>Option C</source>
        <translation>选项 C</translation>
    </message>
    <message>
        <source>Option C clicked</source>
        <translation>选项 C 被点击</translation>
    </message>
</context>
<context>
    <name>InsufficientQuotaScreen</name>
    <message>
        <source>tokens</source>
        <translation>Token</translation>
    </message>
    <message>
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
    <message>
        <source>Your tokens has been used up.</source>
        <translation>您的 Token 已用完。</translation>
    </message>
    <message>
        <source>%1 tokens used in</source>
        <translation>共使用 %1 Token，其中：</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>对话</translation>
    </message>
    <message>
        <source>Voice Chat</source>
        <translation>语音对话</translation>
    </message>
</context>
<context>
    <name>IntroductionScreen</name>
    <message>
        <source>Velmora Tour</source>
        <translation>Velmora 导览</translation>
    </message>
</context>
<context>
    <name>JSONValue</name>
    <message>
        <source>The JSON value cannot be decoded as a known type</source>
        <translation>无法将 JSON 值解码为已知类型</translation>
    </message>
</context>
<context>
    <name>JoinTeamScreen</name>
    <message>
        <source>Join Team</source>
        <translation>加入团队</translation>
    </message>
    <message>
        <source>Team server</source>
        <translation>团队服务器</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>加入</translation>
    </message>
    <message>
        <source>Start now, and enjoy AI wherever you are</source>
        <translation>立刻开始，随时随地享受 AI 服务</translation>
    </message>
    <message>
        <source>Every Computer</source>
        <translation>全平台</translation>
    </message>
    <message>
        <source>Join the team with the same invitation on each computer you use</source>
        <translation>在您使用的每台电脑上，用同一个邀请加入团队</translation>
    </message>
</context>
<context>
    <name>KeyBasedSettingsScreen</name>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Provider name</source>
        <translation>服务商名称</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Custom domain</source>
        <translation>自定义域名</translation>
    </message>
    <message>
        <source>Use Responses API</source>
        <translation>使用 Responses API</translation>
    </message>
</context>
<context>
    <name>KeyComboRecordingView</name>
    <message>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Type shortcut</source>
        <translation>请按下快捷键</translation>
    </message>
    <message>
        <source>Record Shortcut</source>
        <translation>录制快捷键</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>KeyboardExtensionView</name>
    <message>
        <source>Keyboard Extension</source>
        <translation>键盘扩展</translation>
    </message>
    <message>
        <source>Enter a command, switch to the Velmora keyboard, click on the preset, and it will automatically generate text</source>
        <translation>输入指令，切换到 Velmora 键盘，点击预设，即可自动生成文本</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Reply Email</source>
        <translation>回复邮件</translation>
    </message>
    <message>
        <source>Praise me</source>
        <translation>夸夸我</translation>
    </message>
    <message>
        <source>Summarize</source>
        <translation>总结</translation>
    </message>
    <message>
        <source>Please order me a pizza and a coffee</source>
        <translation>请帮我点一份披萨和一杯咖啡</translation>
    </message>
</context>
<context>
    <name>KeyboardSettingsMockup</name>
    <message>
        <source>Quick Translation</source>
        <translation>快速翻译</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Je suis content</source>
        <translation>我今天都来了就是大概</translation>
    </message>
</context>
<context>
    <name>KeyboardVoiceInputError</name>
    <message>
        <source>Microphone permission required</source>
        <translation>需要麦克风权限</translation>
    </message>
    <message>
        <source>No transcription service configured</source>
        <translation>未设置转写服务</translation>
    </message>
    <message>
        <source>Voice input service not running</source>
        <translation>语音输入服务未运行</translation>
    </message>
    <message>
        <source>Failed to connect to voice input service</source>
        <translation>无法连接语音输入服务</translation>
    </message>
    <message>
        <source>Transcription cancelled</source>
        <translation>转写已取消</translation>
    </message>
    <message>
        <source>Request timeout</source>
        <translation>请求超时</translation>
    </message>
</context>
<context>
    <name>LLMVendor</name>
    <message>
        <source>OpenAI Compatible</source>
        <translation>OpenAI 兼容</translation>
    </message>
    <message>
        <source>Claude Compatible</source>
        <translation>Claude 兼容</translation>
    </message>
    <message>
        <source>Volcano</source>
        <translation>火山引擎</translation>
    </message>
    <message>
        <source>Volcano Bots</source>
        <translation>火山引擎 Bots</translation>
    </message>
    <message>
        <source>SiliconFlow</source>
        <translation>硅基流动</translation>
    </message>
</context>
<context>
    <name>LanguageSelectionView</name>
    <message>
        <source>Translate from</source>
        <translation>源语言</translation>
    </message>
    <message>
        <source>Translate to</source>
        <translation>目标语言</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Auto Detect</source>
        <translation>自动检测</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>搜索结果</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近使用</translation>
    </message>
    <message>
        <source>All languages</source>
        <translation>所有语言</translation>
    </message>
</context>
<context>
    <name>LiveSpeechRecognizer</name>
    <message>
        <source>On-device speech recognition is not available for %1.</source>
        <translation>本机语音识别不支持%1。</translation>
    </message>
    <message>
        <source>On-device speech recognition needs a speech model. Download one in Settings, Speech.</source>
        <translation>本机语音识别需要语音模型，请在“设置 ▸ 语音”中下载。</translation>
    </message>
    <message>
        <source>Speech recognition is not allowed.</source>
        <translation>不允许使用语音识别。</translation>
    </message>
</context>
<context>
    <name>LoadingWindowPage</name>
    <message>
        <source>The answer could not be written into the field. Copy it from here.</source>
        <translation>无法将回答写入输入框，请从这里复制。</translation>
    </message>
    <message>
        <source>This application does not share its text with the accessibility bus, so Velmora cannot read a command here.</source>
        <translation>此应用未向辅助功能总线提供其文本，因此 Velmora 无法在这里读取指令。</translation>
    </message>
</context>
<context>
    <name>LocalModel</name>
    <message>
        <source>The model file cannot be loaded: %1</source>
        <translation>无法加载模型文件：%1</translation>
    </message>
    <message>
        <source>The model cannot be prepared for use: %1</source>
        <translation>无法准备模型：%1</translation>
    </message>
    <message>
        <source>The image projector cannot be loaded: %1</source>
        <translation>无法加载图像投影器：%1</translation>
    </message>
    <message>
        <source>The chat template failed: %1</source>
        <translation>对话模板出错：%1</translation>
    </message>
    <message>
        <source>The images cannot be prepared for the model.</source>
        <translation>无法为模型准备图片。</translation>
    </message>
    <message>
        <source>The conversation is too long for this model: %1 tokens, and its context holds %2.</source>
        <translation>对话过长，超出了此模型的上下文：共 %1 个 Token，而上下文最多容纳 %2 个。</translation>
    </message>
    <message>
        <source>The model failed to read the prompt.</source>
        <translation>模型读取提示词失败。</translation>
    </message>
    <message>
        <source>The model failed to generate the reply.</source>
        <translation>模型生成回复失败。</translation>
    </message>
    <message>
        <source>The local model engine failed.</source>
        <translation>本地模型引擎出错。</translation>
    </message>
    <message>
        <source>The module %1 belongs to another version of Velmora.</source>
        <translation>模块 %1 属于另一个版本的 Velmora。</translation>
    </message>
    <message>
        <source>Local models are unavailable. %1</source>
        <translation>本地模型不可用。%1</translation>
    </message>
    <message>
        <source>No model file (.gguf) in the folder %1</source>
        <translation>文件夹 %1 中没有模型文件（.gguf）</translation>
    </message>
</context>
<context>
    <name>LocalModelCancelButtonView</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>LocalModelClient</name>
    <message>
        <source>Found model: %1</source>
        <translation>发现模型: %1</translation>
    </message>
    <message>
        <source>Scanning the local models failed: %1</source>
        <translation>扫描本地模型失败: %1</translation>
    </message>
    <message>
        <source>Model supported</source>
        <translation>模型支持</translation>
    </message>
    <message>
        <source>Unsupported model: %1</source>
        <translation>不支持的模型: %1</translation>
    </message>
    <message>
        <source>Using the loaded model: %1</source>
        <translation>使用已加载的模型: %1</translation>
    </message>
    <message>
        <source>The model path does not exist: %1</source>
        <translation>模型路径不存在: %1</translation>
    </message>
    <message>
        <source>Not enough available memory: loading a model needs at least 4 GB</source>
        <translation>可用内存不足，需要至少 4GB 内存来加载模型</translation>
    </message>
    <message>
        <source>Loading the local model: %1 (%2)...</source>
        <translation>开始加载本地模型: %1 (%2)...</translation>
    </message>
    <message>
        <source>Model loading progress: %1%</source>
        <translation>模型加载进度: %1%</translation>
    </message>
    <message>
        <source>Loading the model failed: %1, error: %2</source>
        <translation>模型加载失败: %1, 错误: %2</translation>
    </message>
    <message>
        <source>Model %1 (%2) loaded</source>
        <translation>模型 %1 (%2) 加载完成！</translation>
    </message>
</context>
<context>
    <name>LocalModelDeleteButtonView</name>
    <message>
        <source>Delete %1</source>
        <translation>删除 %1</translation>
    </message>
</context>
<context>
    <name>LocalModelDownloadButtonView</name>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
</context>
<context>
    <name>LocalModelDownloadView</name>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation>下载进度</translation>
    </message>
    <message>
        <source>Delete local model</source>
        <translation>删除本地模型</translation>
    </message>
    <message>
        <source>Are you sure to delete: &quot;%1&quot;? This action cannot be undone.</source>
        <translation>确定要删除“%1”吗？此操作无法撤销。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Download Error</source>
        <translation>下载出错</translation>
    </message>
    <message>
        <source>An unknown error occurred during download.</source>
        <translation>下载时发生未知错误。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Network Connection Interrupted</source>
        <translation>网络连接中断</translation>
    </message>
    <message>
        <source>The download has been paused due to a network error. You can resume it later when the connection is restored.</source>
        <translation>由于网络错误，下载已暂停。网络恢复后可以继续下载。</translation>
    </message>
</context>
<context>
    <name>LocalModelPathManager</name>
    <message>
        <source>Invalid model id: %1</source>
        <translation>无效的模型ID: %1</translation>
    </message>
    <message>
        <source>Getting the remote model size failed: %1</source>
        <translation>获取远程模型大小失败: %1</translation>
    </message>
    <message>
        <source>Getting the model file information failed, status code: %1</source>
        <translation>获取模型文件信息失败，状态码: %1</translation>
    </message>
    <message>
        <source>Cannot parse the model file information</source>
        <translation>无法解析模型文件信息</translation>
    </message>
</context>
<context>
    <name>LocalModelPauseButtonView</name>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Pause download</source>
        <translation>暂停下载</translation>
    </message>
</context>
<context>
    <name>LocalModelResumeButtonView</name>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Resume download</source>
        <translation>继续下载</translation>
    </message>
</context>
<context>
    <name>LocalModelSettingScreen</name>
    <message>
        <source>On Device Models</source>
        <translation>本机模型</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>No models yet.</source>
        <translation>暂无模型。</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>正在下载</translation>
    </message>
    <message>
        <source>Download from HuggingFace</source>
        <translation>从 Hugging Face 下载</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
</context>
<context>
    <name>LocalModelSheet</name>
    <message>
        <source>Search remote models</source>
        <translation>搜索在线模型</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Loading models...</source>
        <translation>正在加载模型…</translation>
    </message>
    <message>
        <source>Loading failed: %1</source>
        <translation>加载失败：%1</translation>
    </message>
    <message>
        <source>No models available.</source>
        <translation>没有可用的模型。</translation>
    </message>
    <message>
        <source>Models</source>
        <translation>模型</translation>
    </message>
</context>
<context>
    <name>LogoBadge</name>
    <message>
        <source>Velmora</source>
        <translation>Velmora</translation>
    </message>
</context>
<context>
    <name>MCPConfigParser</name>
    <message>
        <source>No server configuration found</source>
        <translation>未找到服务器配置</translation>
    </message>
    <message>
        <source>Invalid JSON format</source>
        <translation>JSON 格式无效</translation>
    </message>
    <message>
        <source>No &apos;mcpServers&apos; key found or invalid format</source>
        <translation>未找到 &apos;mcpServers&apos; 键，或格式无效</translation>
    </message>
</context>
<context>
    <name>MCPImportConfirmation</name>
    <message>
        <source>Add %1 MCP servers?</source>
        <translation>要添加 %1 个 MCP 服务器吗？</translation>
    </message>
    <message>
        <source>The configuration on the clipboard lists %1 servers. Each becomes a server of its own, switched off until you turn it on.</source>
        <translation>剪贴板中的配置列出了 %1 个服务器。每个都会添加为单独的服务器，在您开启之前保持关闭。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add %1 Servers</source>
        <translation>添加 %1 个服务器</translation>
    </message>
</context>
<context>
    <name>MCPLibraryScreen</name>
    <message>
        <source>MCP Tools</source>
        <translation>MCP 工具</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>云端</translation>
    </message>
    <message>
        <source>Available as a Cloud Service</source>
        <translation>云服务可用</translation>
    </message>
    <message>
        <source>Baidu Maps</source>
        <translation>百度地图</translation>
    </message>
    <message>
        <source>Baidu Maps’ official MCP server</source>
        <translation>百度地图官方 MCP</translation>
    </message>
    <message>
        <source>Read web pages</source>
        <translation>访问网页内容</translation>
    </message>
</context>
<context>
    <name>MCPListScreen</name>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>What&apos;s MCP?</source>
        <translation>什么是 MCP？</translation>
    </message>
    <message>
        <source>All MCP</source>
        <translation>全部 MCP</translation>
    </message>
</context>
<context>
    <name>MCPListSheet</name>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
</context>
<context>
    <name>MCPServerConfiguration</name>
    <message>
        <source>Incomplete configuration</source>
        <translation>配置不完整</translation>
    </message>
    <message>
        <source>invalid type</source>
        <translation>类型无效</translation>
    </message>
    <message>
        <source>Invalid stdio config</source>
        <translation>stdio 配置无效</translation>
    </message>
    <message>
        <source>Invalid sse config</source>
        <translation>SSE 配置无效</translation>
    </message>
    <message>
        <source>Invalid http config</source>
        <translation>HTTP 配置无效</translation>
    </message>
</context>
<context>
    <name>MCPServerCreation</name>
    <message>
        <source>No string content in pasteboard</source>
        <translation>剪贴板中没有文本内容</translation>
    </message>
    <message>
        <source>Failed to save servers: %1</source>
        <translation>保存服务器失败：%1</translation>
    </message>
    <message>
        <source>Failed to save server: %1</source>
        <translation>保存服务器失败：%1</translation>
    </message>
</context>
<context>
    <name>MCPServerItemView</name>
    <message>
        <source>Get</source>
        <translation>获取</translation>
    </message>
    <message>
        <source>Cloud Service</source>
        <translation>云服务</translation>
    </message>
    <message>
        <source>Call in the Cloud</source>
        <translation>云端调用</translation>
    </message>
    <message>
        <source>Use the Cloud service, nothing to set up</source>
        <translation>使用 Cloud 服务，零配置</translation>
    </message>
    <message>
        <source>On This Computer</source>
        <translation>本机运行</translation>
    </message>
    <message>
        <source>Import Configuration</source>
        <translation>导入配置</translation>
    </message>
    <message>
        <source>Set it up by hand, call it locally</source>
        <translation>手动配置，本地调用</translation>
    </message>
    <message>
        <source>Cloud calls supported</source>
        <translation>支持云调用</translation>
    </message>
</context>
<context>
    <name>MCPServerListPage</name>
    <message>
        <source>MCP Servers</source>
        <translation>MCP 服务器</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手动添加</translation>
    </message>
    <message>
        <source>Parse from clipboard</source>
        <translation>从剪贴板解析</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Tool providers</source>
        <translation>工具提供方</translation>
    </message>
</context>
<context>
    <name>MCPServerRow</name>
    <message>
        <source>Enable %1</source>
        <translation>启用 %1</translation>
    </message>
</context>
<context>
    <name>MCPServerSettingsScreen</name>
    <message>
        <source>Have a configuration?</source>
        <translation>已有配置？</translation>
    </message>
    <message>
        <source>Parse config from clipboard</source>
        <translation>从剪贴板解析配置</translation>
    </message>
    <message>
        <source>Tool Name</source>
        <translation>工具名称</translation>
    </message>
    <message>
        <source>Enable this tool</source>
        <translation>启用此工具</translation>
    </message>
    <message>
        <source>Run confirmation</source>
        <translation>运行确认</translation>
    </message>
    <message>
        <source>confirm every time</source>
        <translation>每次确认</translation>
    </message>
    <message>
        <source>No confirmation</source>
        <translation>无需确认</translation>
    </message>
    <message>
        <source>Server Type</source>
        <translation>服务器类型</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>请求头</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Arguments</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>One argument per line</source>
        <translation>每行一个参数</translation>
    </message>
    <message>
        <source>Environments</source>
        <translation>环境变量</translation>
    </message>
    <message>
        <source>Validate configuration</source>
        <translation>验证配置</translation>
    </message>
    <message>
        <source>Validating ...</source>
        <translation>正在验证…</translation>
    </message>
    <message>
        <source>Headers</source>
        <translation>请求头</translation>
    </message>
    <message>
        <source>Environment</source>
        <translation>环境变量</translation>
    </message>
</context>
<context>
    <name>MCPStepsSheet</name>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
</context>
<context>
    <name>MCPStepsView</name>
    <message>
        <source>How to use Tools</source>
        <translation>如何使用工具</translation>
    </message>
    <message>
        <source>1. Install &lt;a href=&quot;https://packages.debian.org/bookworm/npm&quot;&gt;Node.js and npm&lt;/a&gt; from Debian&apos;s packages, npx is used to run nodejs MCP servers.</source>
        <translation>1. 从 Debian 软件包安装 &lt;a href=&quot;https://packages.debian.org/bookworm/npm&quot;&gt;Node.js 和 npm&lt;/a&gt;，npx 用于运行 Node.js 编写的 MCP 服务器。</translation>
    </message>
    <message>
        <source>2. Install &lt;a href=&quot;https://pipx.pypa.io/&quot;&gt;pipx&lt;/a&gt;, pipx is used to run python MCP servers.</source>
        <translation>2. 安装 &lt;a href=&quot;https://pipx.pypa.io/&quot;&gt;pipx&lt;/a&gt;，pipx 用于运行 Python 编写的 MCP 服务器。</translation>
    </message>
    <message>
        <source>3. Browse &lt;a href=&quot;https://github.com/modelcontextprotocol/servers&quot;&gt;MCP servers&lt;/a&gt;.</source>
        <translation>3. 浏览 &lt;a href=&quot;https://github.com/modelcontextprotocol/servers&quot;&gt;MCP 服务器&lt;/a&gt;。</translation>
    </message>
    <message>
        <source>4. Copy settings and click &lt;tt&gt;Add -&amp;gt; Parse from clipboard&lt;/tt&gt;.</source>
        <translation>4. 复制配置，然后点击 &lt;tt&gt;添加 -&amp;gt; 从剪贴板解析&lt;/tt&gt;。</translation>
    </message>
    <message>
        <source>⬆️ Try this sample fetch tool.</source>
        <translation>⬆️ 试试这个 fetch 示例工具。</translation>
    </message>
</context>
<context>
    <name>MapsToolProvider</name>
    <message>
        <source>Provide map services.</source>
        <translation>提供地图服务功能</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>纬度</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>经度</translation>
    </message>
    <message>
        <source>Latitude of the origin</source>
        <translation>起点纬度</translation>
    </message>
    <message>
        <source>Longitude of the origin</source>
        <translation>起点经度</translation>
    </message>
    <message>
        <source>Latitude of the destination</source>
        <translation>终点纬度</translation>
    </message>
    <message>
        <source>Longitude of the destination</source>
        <translation>终点经度</translation>
    </message>
    <message>
        <source>Convert an address to coordinates</source>
        <translation>将地址转换为坐标</translation>
    </message>
    <message>
        <source>The address</source>
        <translation>地址信息</translation>
    </message>
    <message>
        <source>The city</source>
        <translation>城市信息</translation>
    </message>
    <message>
        <source>Convert coordinates to an address</source>
        <translation>将坐标转换为地址信息</translation>
    </message>
    <message>
        <source>Plan a route</source>
        <translation>计算路线规划</translation>
    </message>
    <message>
        <source>Means of transport (walking/driving/transit)</source>
        <translation>交通方式(walking/driving/transit)</translation>
    </message>
    <message>
        <source>Search nearby</source>
        <translation>周边搜索</translation>
    </message>
    <message>
        <source>Search keywords</source>
        <translation>搜索关键词</translation>
    </message>
    <message>
        <source>Latitude of the centre</source>
        <translation>中心点纬度</translation>
    </message>
    <message>
        <source>Longitude of the centre</source>
        <translation>中心点经度</translation>
    </message>
    <message>
        <source>Search radius (metres)</source>
        <translation>搜索半径(米)</translation>
    </message>
    <message>
        <source>Calculate the distance between two points</source>
        <translation>计算两点之间的距离</translation>
    </message>
    <message>
        <source>Invalid arguments</source>
        <translation>无效参数</translation>
    </message>
    <message>
        <source>The address is missing</source>
        <translation>缺少address参数</translation>
    </message>
    <message>
        <source>The coordinates are missing</source>
        <translation>缺少坐标参数</translation>
    </message>
    <message>
        <source>The route is missing</source>
        <translation>缺少路线参数</translation>
    </message>
    <message>
        <source>The search arguments are missing</source>
        <translation>缺少搜索参数</translation>
    </message>
</context>
<context>
    <name>MenubarSettingsScreen</name>
    <message>
        <source>Each menu-bar item opens its conversation in a small window; its key combination opens it from any application.</source>
        <translation>每个菜单栏项会在小窗口中打开其对话；在任意应用中按下它的组合键也能打开。</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Show translation in menu bar</source>
        <translation>在菜单栏中显示翻译</translation>
    </message>
    <message>
        <source>Conversations</source>
        <translation>对话</translation>
    </message>
</context>
<context>
    <name>MessageInputField</name>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
</context>
<context>
    <name>MessageList</name>
    <message>
        <source>Scroll to bottom</source>
        <translation>滚动到底部</translation>
    </message>
</context>
<context>
    <name>MessageQuoteView</name>
    <message>
        <source>Search results</source>
        <translation>搜索结果</translation>
    </message>
</context>
<context>
    <name>MicButton</name>
    <message>
        <source>Start Recording</source>
        <translation>开始录音</translation>
    </message>
    <message>
        <source>&quot;Velmora&quot; would like to access your microphone</source>
        <translation>“Velmora”想访问您的麦克风</translation>
    </message>
    <message>
        <source>Please allow microphone access in your system&apos;s sound and privacy settings.</source>
        <translation>请在系统的声音与隐私设置中允许访问麦克风。</translation>
    </message>
    <message>
        <source>On-device</source>
        <translation>本机</translation>
    </message>
    <message>
        <source>Realtime, medium quality</source>
        <translation>实时，中等质量</translation>
    </message>
    <message>
        <source>Whisper</source>
        <translation>Whisper</translation>
    </message>
    <message>
        <source>Above medium quality</source>
        <translation>中上质量</translation>
    </message>
    <message>
        <source>Medium quality</source>
        <translation>中等质量</translation>
    </message>
    <message>
        <source>Unable to Recognize Text</source>
        <translation>无法识别文字</translation>
    </message>
    <message>
        <source>You did not deploy the model</source>
        <translation>您尚未部署该模型</translation>
    </message>
</context>
<context>
    <name>MicRecordingFace</name>
    <message>
        <source>Stop Recording</source>
        <translation>停止录音</translation>
    </message>
    <message>
        <source>Choose model</source>
        <translation>选择模型</translation>
    </message>
    <message>
        <source>Speech recognition model</source>
        <translation>语音识别模型</translation>
    </message>
</context>
<context>
    <name>MicTranscribingFace</name>
    <message>
        <source>Cancel Transcription</source>
        <translation>取消转写</translation>
    </message>
</context>
<context>
    <name>MicrophoneStatusComponent</name>
    <message>
        <source>Microphone permission is required</source>
        <translation>需要麦克风权限</translation>
    </message>
    <message>
        <source>Microphone permission granted</source>
        <translation>已获得麦克风权限</translation>
    </message>
    <message>
        <source>Open System Settings</source>
        <translation>打开系统设置</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>No microphone found</source>
        <translation>未找到麦克风</translation>
    </message>
    <message>
        <source>Connect a microphone, or choose one as the input device in your desktop&apos;s sound settings, to use voice input.</source>
        <translation>请连接麦克风，或在桌面的声音设置中将其选为输入设备，才能使用语音输入。</translation>
    </message>
</context>
<context>
    <name>MockData</name>
    <message>
        <source>Answer Mail</source>
        <translation>回复邮件</translation>
    </message>
    <message>
        <source>Work Assistant</source>
        <translation>工作助理</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>ModelBadges</name>
    <message>
        <source>Available</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>Not Eligible</source>
        <translation>不符合条件</translation>
    </message>
    <message>
        <source>Not Enabled</source>
        <translation>未启用</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>模型未就绪</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>不可用</translation>
    </message>
</context>
<context>
    <name>ModelHubDownloader</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>The model hub answered %1 for %2</source>
        <translation>模型仓库对 %2 返回了 %1</translation>
    </message>
    <message>
        <source>The transfer of %1 ended early</source>
        <translation>%1 的传输提前结束</translation>
    </message>
    <message>
        <source>%1 does not match the checksum the model hub lists; it was deleted</source>
        <translation>%1 与模型仓库列出的校验和不符，已删除</translation>
    </message>
    <message>
        <source>Cannot rename %1</source>
        <translation>无法重命名 %1</translation>
    </message>
    <message>
        <source>The model hub&apos;s file list of %1 cannot be read</source>
        <translation>无法读取模型仓库中 %1 的文件列表</translation>
    </message>
    <message>
        <source>%1 has no GGUF model file</source>
        <translation>%1 中没有 GGUF 模型文件</translation>
    </message>
    <message>
        <source>Cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
</context>
<context>
    <name>ModelSelectionTip</name>
    <message>
        <source>Switch Model</source>
        <translation>切换模型</translation>
    </message>
    <message>
        <source>Tap here to switch between different AI models.</source>
        <translation>点击这里切换不同的 AI 模型。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ModelSelectionTipPopup</name>
    <message>
        <source>Switch Model</source>
        <translation>切换模型</translation>
    </message>
</context>
<context>
    <name>MorphMenuContentExample</name>
    <message>
        <source>3x</source>
        <translation>3x</translation>
    </message>
    <message>
        <source>on</source>
        <translation>开</translation>
    </message>
    <message>
        <source>New File</source>
        <translation>新建文件</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>MorphMenuLongContentExample</name>
    <message>
        <source>Menu Item %1</source>
        <translation>菜单项 %1</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Submenu %1</source>
        <translation>子菜单 %1</translation>
    </message>
    <message>
        <source>Clicked menu item %1</source>
        <translation>点击菜单项 %1</translation>
    </message>
</context>
<context>
    <name>MorphMenuPreview</name>
    <message>
        <source>Bottom</source>
        <translation>底部</translation>
    </message>
    <message>
        <source>Menu1</source>
        <translation>菜单1</translation>
    </message>
    <message>
        <source>Menu2</source>
        <translation>菜单2</translation>
    </message>
    <message>
        <source>Menu 1</source>
        <translation>菜单1</translation>
    </message>
    <message>
        <source>Menu 2</source>
        <translation>菜单2</translation>
    </message>
    <message>
        <source>Very Long Menu</source>
        <translation>超长菜单</translation>
    </message>
    <message>
        <source>Native Menu</source>
        <translation>原生菜单</translation>
    </message>
</context>
<context>
    <name>MorphSubMenuContentExample</name>
    <message>
        <source>GPT 4</source>
        <translation>GPT 4</translation>
    </message>
    <message>
        <source>5x</source>
        <translation>5x</translation>
    </message>
    <message>
        <source>Export as PDF</source>
        <translation>导出为 PDF</translation>
    </message>
    <message>
        <source>Export as Markdown</source>
        <translation>导出为 Markdown</translation>
    </message>
    <message>
        <source>Export as JSON</source>
        <translation>导出为 JSON</translation>
    </message>
    <message>
        <source>Export as Plain Text</source>
        <translation>导出为纯文本</translation>
    </message>
</context>
<context>
    <name>MultiModelIntroView</name>
    <message>
        <source>Multi-Model Support</source>
        <translation>多模型支持</translation>
    </message>
    <message>
        <source>You can choose the most suitable one for you from a series of models</source>
        <translation>您可以从众多模型中选择最适合自己的一个</translation>
    </message>
</context>
<context>
    <name>NewButtonsMockup</name>
    <message>
        <source>GPT 5.2</source>
        <translation>GPT 5.2</translation>
    </message>
    <message>
        <source>Answers questions simply</source>
        <translation>简单回答问题</translation>
    </message>
    <message>
        <source>Runs tools</source>
        <translation>执行工具</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Export › As</source>
        <translation>导出 › 为</translation>
    </message>
    <message>
        <source>Clicked</source>
        <translation>点击</translation>
    </message>
    <message>
        <source>Fast</source>
        <translation>快速</translation>
    </message>
    <message>
        <source>Less thinking, quicker answers</source>
        <translation>减少思考，快速回答</translation>
    </message>
    <message>
        <source>Think</source>
        <translation>思考</translation>
    </message>
    <message>
        <source>Deep thinking</source>
        <translation>深度思考</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
</context>
<context>
    <name>NewConversationScreen</name>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统提示词</translation>
    </message>
    <message>
        <source>Conversation</source>
        <translation>对话</translation>
    </message>
    <message>
        <source>Tracked History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>You can ask it to</source>
        <translation>您可以让</translation>
    </message>
    <message>
        <source>Translate everything I say</source>
        <translation>请翻译我说的每段话</translation>
    </message>
    <message>
        <source>Start Conversation</source>
        <translation>开始对话</translation>
    </message>
</context>
<context>
    <name>NewSessionSeparator</name>
    <message>
        <source>New Session</source>
        <translation>新话题</translation>
    </message>
</context>
<context>
    <name>OnDemandModule</name>
    <message>
        <source>The module %1 is not installed.</source>
        <translation>未安装模块 %1。</translation>
    </message>
</context>
<context>
    <name>OnboardingAdvancedPage</name>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>More Features</source>
        <translation>更多功能</translation>
    </message>
</context>
<context>
    <name>OnboardingFeatures</name>
    <message>
        <source>Inline Commands</source>
        <translation>键盘扩展</translation>
    </message>
    <message>
        <source>Use AI in any application</source>
        <translation>在任意 App 中使用 AI</translation>
    </message>
    <message>
        <source>Smart Translation</source>
        <translation>智能翻译</translation>
    </message>
    <message>
        <source>Translation across the desktop</source>
        <translation>系统级翻译集成</translation>
    </message>
    <message>
        <source>Model Context Protocol</source>
        <translation>MCP 协议</translation>
    </message>
    <message>
        <source>Let AI use external tools</source>
        <translation>让 AI 调用外部工具</translation>
    </message>
    <message>
        <source>Local Models</source>
        <translation>本地模型</translation>
    </message>
    <message>
        <source>Runs offline, your data stays yours</source>
        <translation>离线运行，隐私无忧</translation>
    </message>
    <message>
        <source>Bring your own API key, no usage limits</source>
        <translation>自带 API Key，无限使用</translation>
    </message>
    <message>
        <source>Switch on autocompletion in Settings ▸ Keyboard, then type a command such as /chat and a prompt in any text field, in a mail, a note or a chat: Velmora writes the answer straight into the field, with no copying and pasting.</source>
        <translation>在“设置 ▸ 键盘”中打开自动补全后，你可以在邮件、笔记、聊天等任何应用的输入框中输入 /chat 等指令和提示词，AI 会自动将结果填充到输入框中，无需复制粘贴。</translation>
    </message>
    <message>
        <source>Select text in any application and press Ctrl+Alt+K: Velmora&apos;s result window translates it with AI, in high quality, into any of more than 100 languages.</source>
        <translation>在任意应用中选中文字后按 Ctrl+Alt+K，Velmora 的结果窗口即可调用 AI 进行高质量翻译，支持 100+ 语言。</translation>
    </message>
</context>
<context>
    <name>OnboardingScreen</name>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
</context>
<context>
    <name>OnboardingWelcomePage</name>
    <message>
        <source>Welcome to Velmora</source>
        <translation>欢迎使用 Velmora</translation>
    </message>
    <message>
        <source>Your all-round AI assistant</source>
        <translation>你的全能 AI 助手</translation>
    </message>
</context>
<context>
    <name>OuterPopoverContent</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Settings clicked</source>
        <translation>设置被点击</translation>
    </message>
    <message>
        <source>More Options</source>
        <translation>更多选项</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Help clicked</source>
        <translation>帮助被点击</translation>
    </message>
</context>
<context>
    <name>PastedTextChip</name>
    <message>
        <source>Remove the pasted text</source>
        <translation>移除粘贴的文本</translation>
    </message>
</context>
<context>
    <name>PendingImagesView</name>
    <message>
        <source>Remove Image</source>
        <translation>移除图片</translation>
    </message>
</context>
<context>
    <name>PopOverPopMockup</name>
    <message>
        <source>Show Menu</source>
        <translation>显示菜单</translation>
    </message>
</context>
<context>
    <name>PromptsScreenMockup</name>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>Writing Assistant</source>
        <translation>写作助手</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Generate Images</source>
        <translation>生成图片</translation>
    </message>
    <message>
        <source>Counsellor</source>
        <translation>心理助手</translation>
    </message>
    <message>
        <source>Word Helper</source>
        <translation>单词助手</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>个数</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Continue Your Last Chat</source>
        <translation>继续上次的聊天</translation>
    </message>
    <message>
        <source>A talk about the crops of the past</source>
        <translation>关于历史农作物的讨论</translation>
    </message>
    <message>
        <source>Saying Hello</source>
        <translation>问好</translation>
    </message>
    <message>
        <source>A talk about ancient ruins</source>
        <translation>古遗迹的讨论</translation>
    </message>
    <message>
        <source>Translation Assistant</source>
        <translation>翻译助手</translation>
    </message>
</context>
<context>
    <name>ProviderDetailScreen</name>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Loading ...</source>
        <translation>正在加载…</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
    <message>
        <source>No tools</source>
        <translation>没有工具</translation>
    </message>
</context>
<context>
    <name>ProviderEditorPage</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>ProviderFetchModelSheet</name>
    <message>
        <source>Search remote models</source>
        <translation>搜索在线模型</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No models available.</source>
        <translation>没有可用的模型。</translation>
    </message>
    <message>
        <source>Choose models from provider</source>
        <translation>从服务商选择模型</translation>
    </message>
</context>
<context>
    <name>ProviderModelSelectionMenu</name>
    <message>
        <source>No model to choose</source>
        <translation>没有可选的模型</translation>
    </message>
</context>
<context>
    <name>ProviderNavigationStack</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>ProvidersHelpScreen</name>
    <message>
        <source>What&apos;s MCP</source>
        <translation>什么是 MCP</translation>
    </message>
    <message>
        <source>Why we need tools?</source>
        <translation>为什么需要工具？</translation>
    </message>
    <message>
        <source>A model only knows what it learnt in training and what you write to it. Tools let it look things up and act for you while it answers: read the time, your calendar or a web page, or work with the programs and services you connect through MCP (the Model Context Protocol).</source>
        <translation>模型只知道它在训练中学到的内容和您告诉它的内容。工具让它在回答时能查询信息、替您办事：读取时间、您的日历或网页，或者使用您通过 MCP（模型上下文协议）连接的程序和服务。</translation>
    </message>
    <message>
        <source>What can tools do?</source>
        <translation>工具能做什么？</translation>
    </message>
    <message>
        <source>Built-in tools tell the time, think step by step, search maps and routes, read and add calendar events and reminders, and find your location. MCP servers add any tools they offer: files, databases, code hosting, chat services and more. Choose the tools for the next message with the MCP button under the message field; servers that ask for it confirm each call with you first.</source>
        <translation>内置工具可以报时、逐步思考、搜索地图和路线、读取和添加日历事件与提醒事项，以及获取您的位置。MCP 服务器可以添加它们提供的任何工具：文件、数据库、代码托管、聊天服务等等。用消息输入框下方的 MCP 按钮为下一条消息选择工具；要求确认的服务器会在每次调用前先征得您的同意。</translation>
    </message>
</context>
<context>
    <name>ProvidersListPage</name>
    <message>
        <source>Providers</source>
        <translation>服务商</translation>
    </message>
    <message>
        <source>%1 (its settings cannot be read)</source>
        <translation>%1（无法读取其设置）</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Add new provider</source>
        <translation>添加服务商</translation>
    </message>
    <message>
        <source>Team</source>
        <translation>团队</translation>
    </message>
    <message>
        <source>Velmora for Team</source>
        <translation>Velmora 团队版</translation>
    </message>
    <message>
        <source>Delete Provider</source>
        <translation>删除服务商</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this provider?</source>
        <translation>确定要删除此服务商吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1，%2</translation>
    </message>
</context>
<context>
    <name>ProvidersListSettingsScreen</name>
    <message>
        <source>Velmora for Team</source>
        <translation>Velmora 团队版</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Unknown date</source>
        <translation>未知日期</translation>
    </message>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
</context>
<context>
    <name>QmlAutoCompletionWindows</name>
    <message>
        <source>The answer could not be written into the field. Copy it from here.</source>
        <translation>无法将回答写入输入框，请从这里复制。</translation>
    </message>
    <message>
        <source>This application does not share its text with the accessibility bus, so Velmora cannot read a command here.</source>
        <translation>此应用未向辅助功能总线提供其文本，因此 Velmora 无法在这里读取指令。</translation>
    </message>
    <message>
        <source>This field does not tell Velmora where its caret is yet, so Velmora cannot read a command here. Try again in a moment.</source>
        <translation>此输入框尚未告知 Velmora 光标所在的位置，因此 Velmora 无法在这里读取指令。请稍后再试。</translation>
    </message>
    <message>
        <source>The answer was written into the field, but the field does not show it as Velmora wrote it. It was not written again; here it is in full.</source>
        <translation>回答已写入输入框，但输入框显示的内容与 Velmora 写入的不一致。回答未再次写入，完整内容如下。</translation>
    </message>
</context>
<context>
    <name>QuickAccess</name>
    <message>
        <source>Ask</source>
        <translation>提问</translation>
    </message>
    <message>
        <source>What do you want to talk about?</source>
        <translation>想聊点什么？</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Enter text to translate</source>
        <translation>输入要翻译的文本</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>润色</translation>
    </message>
    <message>
        <source>Enter text to polish...</source>
        <translation>输入要润色的文本…</translation>
    </message>
    <message>
        <source>Grammar</source>
        <translation>语法</translation>
    </message>
    <message>
        <source>Paste text to check grammar...</source>
        <translation>粘贴要检查语法的文本…</translation>
    </message>
</context>
<context>
    <name>QuickAccessPanel</name>
    <message>
        <source>Quick Access</source>
        <translation>快速访问</translation>
    </message>
</context>
<context>
    <name>QuickAccessPanelMockup</name>
    <message>
        <source>Notes</source>
        <translation>备忘录</translation>
    </message>
    <message>
        <source>Unknown application</source>
        <translation>未能识别应用</translation>
    </message>
    <message>
        <source>Enter a prompt</source>
        <translation>输入提示词</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览结果</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Rewrite</source>
        <translation>重写</translation>
    </message>
    <message>
        <source>Translation Assistant</source>
        <translation>翻译助理</translation>
    </message>
    <message>
        <source>Preview result XXXXXXX</source>
        <translation>预览结果 XXXXXXX</translation>
    </message>
    <message>
        <source>Insert into Notes</source>
        <translation>插入 备忘录</translation>
    </message>
</context>
<context>
    <name>QuickAccessResultView</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Speech</source>
        <translation>朗读</translation>
    </message>
    <message>
        <source>Select Model</source>
        <translation>选择模型</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>QuickAccessSettingsMockup</name>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Rewrite</source>
        <translation>重写</translation>
    </message>
    <message>
        <source>Grammar check</source>
        <translation>语法检查</translation>
    </message>
    <message>
        <source>Summarize</source>
        <translation>总结</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Read the clipboard automatically</source>
        <translation>自动读取剪贴板</translation>
    </message>
</context>
<context>
    <name>QuickAccessSettingsScreen</name>
    <message>
        <source>Quick Access</source>
        <translation>快速访问</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>标签页</translation>
    </message>
    <message>
        <source>Ctrl+%1</source>
        <extracomment>The key that selects the tab in the panel, by its position.</extracomment>
        <translation>Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>QuickAccessTabBar</name>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
</context>
<context>
    <name>QuickAccessTabSession</name>
    <message>
        <source>No provider you set up serves %1. Choose the model of this tab in its menu, or add a provider that serves it in Settings.</source>
        <translation>您设置的服务商都不提供 %1。请在此标签页的菜单中另选模型，或在设置中添加提供该模型的服务商。</translation>
    </message>
</context>
<context>
    <name>QuickAccessView</name>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>RealtimeTestScreen</name>
    <message>
        <source>Realtime Test</source>
        <translation>实时测试</translation>
    </message>
</context>
<context>
    <name>RecordingError</name>
    <message>
        <source>Recording in Progress, Please Stop the Current Recording Before Starting a New One.</source>
        <translation>正在录音，请先停止当前录音再开始新的录音。</translation>
    </message>
    <message>
        <source>Recording : Unknown error</source>
        <translation>录音：未知错误</translation>
    </message>
    <message>
        <source>Recording Duration Too Short, Must Be Over 1 Second</source>
        <translation>录音时间太短，须超过 1 秒</translation>
    </message>
    <message>
        <source>User cancelled</source>
        <translation>用户已取消</translation>
    </message>
</context>
<context>
    <name>RootView</name>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>New Chat (Ctrl+N)</source>
        <translation>新对话 (Ctrl+N)</translation>
    </message>
</context>
<context>
    <name>SandboxUnavailableView</name>
    <message>
        <source>Functionality Unavailable</source>
        <translation>功能不可用</translation>
    </message>
    <message>
        <source>See Why</source>
        <translation>查看原因</translation>
    </message>
</context>
<context>
    <name>ScrollPositionPlayground</name>
    <message>
        <source>true</source>
        <translation>true</translation>
    </message>
    <message>
        <source>false</source>
        <translation>false</translation>
    </message>
</context>
<context>
    <name>SearchModeButton</name>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
</context>
<context>
    <name>SettingsContent</name>
    <message>
        <source>Cloud</source>
        <translation>云服务</translation>
    </message>
</context>
<context>
    <name>SettingsProviderView</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>New Providers</source>
        <translation>新服务商</translation>
    </message>
    <message>
        <source>Choose a provider</source>
        <translation>选择服务商</translation>
    </message>
</context>
<context>
    <name>SettingsScreensGallery</name>
    <message>
        <source>Translator</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Translate what the user says into English.</source>
        <translation>把用户的话翻译成英文。</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>ShortcutGuidePage</name>
    <message>
        <source>Into English</source>
        <translation>翻译成英文</translation>
    </message>
    <message>
        <source>Translate what I say into English</source>
        <translation>把我说的话翻译成英文</translation>
    </message>
</context>
<context>
    <name>ShortcutIntroductionView</name>
    <message>
        <source>Desktop Shortcuts</source>
        <translation>桌面快捷键</translation>
    </message>
    <message>
        <source>You can bind a key of your desktop to Velmora with your own prompt, and Velmora will respond with the AI model</source>
        <translation>您可以为 Velmora 绑定一个桌面快捷键并配上自己的提示词，Velmora 会用 AI 模型为您作答</translation>
    </message>
    <message>
        <source>Ctrl+Alt+T · Translate</source>
        <translation>Ctrl+Alt+T · 翻译</translation>
    </message>
    <message>
        <source>I&apos;m Velmora...</source>
        <translation>我是 Velmora…</translation>
    </message>
    <message>
        <source>Earth’s smallest scuba diver may be a Costa Rican lizard with a body roughly as long as a toothpick.</source>
        <translation>Earth’s smallest scuba diver may be a Costa Rican lizard with a body roughly as long as a toothpick.</translation>
    </message>
    <message>
        <source>The smallest scuba diver on Earth may be a Costa Rican lizard about as long as a toothpick</source>
        <translation>地球上最小的水肺潜水员可能是哥斯达黎加蜥蜴，其身体大约有牙签那么长</translation>
    </message>
</context>
<context>
    <name>ShortcutKey</name>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Right Ctrl</source>
        <translation>右 Ctrl</translation>
    </message>
    <message>
        <source>Right Shift</source>
        <translation>右 Shift</translation>
    </message>
    <message>
        <source>Right Alt</source>
        <translation>右 Alt</translation>
    </message>
    <message>
        <source>Right Super</source>
        <translation>右 Super</translation>
    </message>
    <message>
        <source>Fn</source>
        <translation>Fn</translation>
    </message>
</context>
<context>
    <name>ShortcutKeysMockup</name>
    <message>
        <source>Ctrl+Shift+G</source>
        <translation>Ctrl+Shift+G</translation>
    </message>
</context>
<context>
    <name>ShortcutSupportScreen</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add a Desktop Shortcut</source>
        <translation>添加桌面快捷键</translation>
    </message>
    <message>
        <source>Shortcut “%1”</source>
        <translation>快捷键“%1”</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Copy Command</source>
        <translation>复制命令</translation>
    </message>
    <message>
        <source>Customize the Shortcut</source>
        <translation>自定义快捷键</translation>
    </message>
    <message>
        <source>Name the shortcut</source>
        <translation>为快捷键命名</translation>
    </message>
    <message>
        <source>In your desktop’s keyboard settings, add a custom shortcut named “&lt;b&gt;%1&lt;/b&gt;”.</source>
        <translation>在桌面的键盘设置中，添加一个名为“&lt;b&gt;%1&lt;/b&gt;”的自定义快捷键。</translation>
    </message>
    <message>
        <source>Set the command</source>
        <translation>设置命令</translation>
    </message>
    <message>
        <source>Paste the copied command. It opens a terminal in which Velmora asks for your question and answers it with your prompt.</source>
        <translation>粘贴复制的命令。它会打开一个终端，Velmora 在其中询问您的问题，并按您的提示词作答。</translation>
    </message>
    <message>
        <source>Choose the keys</source>
        <translation>选择按键</translation>
    </message>
    <message>
        <source>Press the keys that should start it, for example Ctrl+Alt+T.</source>
        <translation>按下用来启动它的按键，例如 Ctrl+Alt+T。</translation>
    </message>
</context>
<context>
    <name>Sidebar</name>
    <message>
        <source>Usage</source>
        <translation>用量</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Prompts</source>
        <translation>提示词</translation>
    </message>
    <message>
        <source>Recent chats</source>
        <translation>最近对话</translation>
    </message>
    <message>
        <source>Archived chats</source>
        <translation>已归档对话</translation>
    </message>
    <message>
        <source>Add Prompt</source>
        <translation>添加提示词</translation>
    </message>
</context>
<context>
    <name>SidebarSettingsMockup</name>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Providers</source>
        <translation>服务商</translation>
    </message>
    <message>
        <source>Input Extensions</source>
        <translation>输入扩展</translation>
    </message>
    <message>
        <source>Menu Bar</source>
        <translation>菜单栏</translation>
    </message>
    <message>
        <source>Added</source>
        <translation>已添加</translation>
    </message>
</context>
<context>
    <name>SlowInputStream</name>
    <message>
        <source>All data read</source>
        <translation>完成所有数据读取</translation>
    </message>
    <message>
        <source>Read %1 bytes (total: %2/%3, %4%)</source>
        <translation>读取 %1 字节 (总计: %2/%3, %4%)</translation>
    </message>
</context>
<context>
    <name>SpeakerButton</name>
    <message>
        <source>Speaker</source>
        <translation>朗读</translation>
    </message>
    <message>
        <source>Disable speaker</source>
        <translation>关闭朗读</translation>
    </message>
    <message>
        <source>Choose speaker model</source>
        <translation>选择朗读模型</translation>
    </message>
    <message>
        <source>Speech Model</source>
        <translation>语音模型</translation>
    </message>
    <message>
        <source>Low quality</source>
        <translation>低质量</translation>
    </message>
    <message>
        <source>Human like, high quality</source>
        <translation>接近真人，高质量</translation>
    </message>
    <message>
        <source>System voice</source>
        <translation>系统语音</translation>
    </message>
</context>
<context>
    <name>SpeechSettingsScreen</name>
    <message>
        <source>Speech</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Default Voice</source>
        <translation>默认音色</translation>
    </message>
    <message>
        <source>On-device Recognition</source>
        <translation>本机识别</translation>
    </message>
    <message>
        <source>In use</source>
        <translation>使用中</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>The download failed: %1</source>
        <translation>下载失败：%1</translation>
    </message>
    <message>
        <source>Live dictation recognizes speech on this computer with the model in use; nothing you say leaves it.</source>
        <translation>实时听写使用当前模型在这台电脑上识别语音，您说的话不会离开本机。</translation>
    </message>
</context>
<context>
    <name>SpeechSynthesizer</name>
    <message>
        <source>Ready to speak</source>
        <translation>准备朗读</translation>
    </message>
    <message>
        <source>Speaking</source>
        <translation>正在朗读</translation>
    </message>
    <message>
        <source>Pause speak</source>
        <translation>暂停朗读</translation>
    </message>
    <message>
        <source>No system voice was found to read aloud with</source>
        <translation>未找到可用于朗读的系统语音</translation>
    </message>
</context>
<context>
    <name>StepperView</name>
    <message>
        <source>Decrement</source>
        <translation>减少</translation>
    </message>
    <message>
        <source>Increment</source>
        <translation>增加</translation>
    </message>
</context>
<context>
    <name>StoreUnreadablePage</name>
    <message>
        <source>The conversations cannot be read</source>
        <translation>无法读取对话</translation>
    </message>
</context>
<context>
    <name>SuggestionItem</name>
    <message>
        <source>Insert</source>
        <translation>插入</translation>
    </message>
    <message>
        <source>Thinking ...</source>
        <translation>正在思考…</translation>
    </message>
</context>
<context>
    <name>SuggestionPromptsView</name>
    <message>
        <source>Prompt</source>
        <translation>提示词</translation>
    </message>
</context>
<context>
    <name>SuggestionsView</name>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
</context>
<context>
    <name>SystemLiveRecognizer</name>
    <message>
        <source>Speech recognition failed.</source>
        <translation>语音识别失败。</translation>
    </message>
</context>
<context>
    <name>SystemModelClient</name>
    <message>
        <source>System Model</source>
        <translation>系统模型</translation>
    </message>
</context>
<context>
    <name>SystemSpeechVoice</name>
    <message>
        <source>The system has no speech synthesizer.</source>
        <translation>系统没有语音合成器。</translation>
    </message>
</context>
<context>
    <name>TeamConfirmPage</name>
    <message>
        <source>Are you sure?</source>
        <translation>确定吗？</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>TeamScreen</name>
    <message>
        <source>Keys</source>
        <translation>密钥</translation>
    </message>
    <message>
        <source>Add Key</source>
        <translation>添加密钥</translation>
    </message>
    <message>
        <source>Users</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>添加用户</translation>
    </message>
    <message>
        <source>No Keys</source>
        <translation>暂无密钥</translation>
    </message>
    <message>
        <source>No Users</source>
        <translation>暂无用户</translation>
    </message>
    <message>
        <source>Exit Team</source>
        <translation>退出团队</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Reset Token</source>
        <translation>重置令牌</translation>
    </message>
    <message>
        <source>Invite</source>
        <translation>邀请</translation>
    </message>
    <message>
        <source>Invite %1</source>
        <translation>邀请 %1</translation>
    </message>
    <message>
        <source>Send this link to %1. Opening it in Velmora joins the team; whoever has it can use the team as %1.</source>
        <translation>请把此链接发送给 %1。在 Velmora 中打开它即可加入团队；任何拿到此链接的人都能以 %1 的身份使用团队。</translation>
    </message>
    <message>
        <source>The new root token could not be stored</source>
        <translation>无法保存新的根令牌</translation>
    </message>
    <message>
        <source>%1
Keep this token: the server no longer accepts the old one.</source>
        <translation>%1
请妥善保存此令牌：服务器已不再接受旧令牌。</translation>
    </message>
    <message>
        <source>Usage of the last 30 days</source>
        <translation>显示数据为最近30天的用量</translation>
    </message>
    <message>
        <source>Velmora could not ask the team server who you are: %1</source>
        <translation>Velmora 无法向团队服务器确认您的身份：%1</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>TeamStackScreen</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>TextEditScreen</name>
    <message>
        <source>Prompt</source>
        <translation>提示词</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>提交</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
</context>
<context>
    <name>ThinkingEffort</name>
    <message>
        <source>Think mode enabled</source>
        <translation>已开启思考模式</translation>
    </message>
    <message>
        <source>Think mode disabled</source>
        <translation>已关闭思考模式</translation>
    </message>
</context>
<context>
    <name>ThinkingEffortMenuButton</name>
    <message>
        <source>Fast</source>
        <translation>快速</translation>
    </message>
    <message>
        <source>Think</source>
        <translation>思考</translation>
    </message>
    <message>
        <source>Thinks hard</source>
        <translation>深度思考</translation>
    </message>
    <message>
        <source>Quick response</source>
        <translation>快速回答</translation>
    </message>
</context>
<context>
    <name>ThinkingEffortToggleButton</name>
    <message>
        <source>Think</source>
        <translation>思考</translation>
    </message>
</context>
<context>
    <name>TokenSheet</name>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>ToolButton</name>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
</context>
<context>
    <name>ToolMenu</name>
    <message>
        <source>No tools installed</source>
        <translation>未安装工具</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Unavailable MCP</source>
        <translation>不可用的 MCP</translation>
    </message>
</context>
<context>
    <name>ToolError</name>
    <message>
        <source>Execute Failed: %1</source>
        <translation>执行失败：%1</translation>
    </message>
    <message>
        <source>Permission Error: %1</source>
        <translation>权限错误：%1</translation>
    </message>
    <message>
        <source>Invalid Argument: %1</source>
        <translation>参数无效：%1</translation>
    </message>
    <message>
        <source>Network Error: %1</source>
        <translation>网络错误：%1</translation>
    </message>
    <message>
        <source>Unknown tool call</source>
        <translation>未知的工具调用</translation>
    </message>
</context>
<context>
    <name>ToolMessageStepView</name>
    <message>
        <source>Toggle Arguments</source>
        <translation>显示或隐藏参数</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
</context>
<context>
    <name>ToolSelectionView</name>
    <message>
        <source>No tools installed</source>
        <translation>未安装工具</translation>
    </message>
    <message>
        <source>Unavailable MCP</source>
        <translation>不可用的 MCP</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>ToolSettingsStack</name>
    <message>
        <source>MCP Tools</source>
        <translation>MCP 工具</translation>
    </message>
    <message>
        <source>MCP Servers</source>
        <translation>MCP 服务器</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Add Server</source>
        <translation>添加服务器</translation>
    </message>
    <message>
        <source>Add Manually</source>
        <translation>手动添加</translation>
    </message>
    <message>
        <source>Parse config from clipboard</source>
        <translation>从剪贴板解析配置</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>ToolsMenuContent</name>
    <message>
        <source>Generate Images</source>
        <translation>生成图片</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>This model cannot search yet</source>
        <translation>此模型暂不支持搜索</translation>
    </message>
    <message>
        <source>System Tools</source>
        <translation>系统工具</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>日历</translation>
    </message>
    <message>
        <source>Maps</source>
        <translation>地图</translation>
    </message>
</context>
<context>
    <name>TranscriptionButtonView</name>
    <message>
        <source>Stop Recording</source>
        <translation>停止录音</translation>
    </message>
    <message>
        <source>Transcribing</source>
        <translation>正在转写</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录音</translation>
    </message>
</context>
<context>
    <name>TranslatedView</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
</context>
<context>
    <name>TranslationLanguageButton</name>
    <message>
        <source>Recent</source>
        <translation>最近使用</translation>
    </message>
    <message>
        <source>All languages</source>
        <translation>所有语言</translation>
    </message>
</context>
<context>
    <name>TranslationLanguageRow</name>
    <message>
        <source>Add %1</source>
        <translation>添加%1</translation>
    </message>
    <message>
        <source>Remove %1</source>
        <translation>移除%1</translation>
    </message>
</context>
<context>
    <name>TranslationLanguageSettingsScreen</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>翻译语言</translation>
    </message>
    <message>
        <source>Enabled Languages</source>
        <translation>已启用的语言</translation>
    </message>
    <message>
        <source>Available Languages</source>
        <translation>可用语言</translation>
    </message>
</context>
<context>
    <name>TranslationModelButton</name>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
</context>
<context>
    <name>TranslationResultViewModel</name>
    <message>
        <source>Translating...</source>
        <translation>正在翻译…</translation>
    </message>
</context>
<context>
    <name>TranslationScreen</name>
    <message>
        <source>No service found. Add a provider in Settings ▸ Providers.</source>
        <translation>未找到可用服务。请在“设置 ▸ 服务商”中添加服务商。</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Switch languages</source>
        <translation>互换语言</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Enter text</source>
        <translation>输入文本</translation>
    </message>
    <message>
        <source>Clear text</source>
        <translation>清除文本</translation>
    </message>
    <message>
        <source>Text to Translate</source>
        <translation>待翻译文本</translation>
    </message>
    <message>
        <source>%1 / 5000</source>
        <translation>%1 / 5000</translation>
    </message>
</context>
<context>
    <name>TranslationSettingsScreen</name>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Translation Languages</source>
        <translation>翻译语言</translation>
    </message>
</context>
<context>
    <name>TranslationUtils</name>
    <message>
        <source>Auto Detect</source>
        <translation>自动检测</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
</context>
<context>
    <name>TranslationViewModel</name>
    <message>
        <source>Please select translation models</source>
        <translation>请选择翻译模型</translation>
    </message>
</context>
<context>
    <name>TypographyPage</name>
    <message>
        <source>The quick brown fox jumps over the lazy dog</source>
        <translation>The quick brown fox 敏捷的棕色狐狸 素早い茶色の狐</translation>
    </message>
</context>
<context>
    <name>UnsavedTokenPage</name>
    <message>
        <source>The team could not be stored</source>
        <translation>无法保存团队</translation>
    </message>
    <message>
        <source>The changes could not be saved: The keyring is locked
Keep this root token: the server accepts no other administrator, and this is its only copy.</source>
        <translation>无法保存更改：密钥环已锁定
请妥善保存此根令牌：服务器不接受其他管理员，而且这是它唯一的副本。</translation>
    </message>
</context>
<context>
    <name>UserMessageRow</name>
    <message>
        <source>You: %1</source>
        <translation>你：%1</translation>
    </message>
</context>
<context>
    <name>UserMessageView</name>
    <message>
        <source>Delete message</source>
        <translation>删除消息</translation>
    </message>
</context>
<context>
    <name>ValidateSection</name>
    <message>
        <source>Validate</source>
        <translation>验证</translation>
    </message>
    <message>
        <source>Validating…</source>
        <translation>正在验证…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>VoiceInputError</name>
    <message>
        <source>Recognition error: %1</source>
        <translation>识别错误: %1</translation>
    </message>
    <message>
        <source>Audio error: %1</source>
        <translation>音频错误: %1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>错误: %1</translation>
    </message>
    <message>
        <source>Microphone access required</source>
        <translation>需要麦克风权限</translation>
    </message>
    <message>
        <source>Accessibility access required</source>
        <translation>需要辅助功能权限</translation>
    </message>
    <message>
        <source>Permission required</source>
        <translation>需要权限</translation>
    </message>
</context>
<context>
    <name>VoiceInputHelpView</name>
    <message>
        <source>Voice Input Help</source>
        <translation>语音输入帮助</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>辅助功能</translation>
    </message>
    <message>
        <source>Velmora writes the dictated text into the field you are typing in through the desktop&apos;s accessibility bus. Press &lt;b&gt;Continue&lt;/b&gt; on the Voice Input page to switch the bus on, or switch on any assistive feature in your desktop&apos;s accessibility settings. Applications started afterwards can be written into; restart an editor that was already open.</source>
        <translation>Velmora 通过桌面的辅助功能总线，把听写的文字写入您当前所在的输入框。在“语音输入”页面按 &lt;b&gt;继续&lt;/b&gt; 即可打开该总线，也可以在桌面的辅助功能设置中打开任意一项辅助功能。之后启动的应用即可写入；已经打开的编辑器需要重新启动。</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Dictation records from the default audio input. Connect or switch on a microphone, choose it as the input device in your desktop&apos;s sound settings, and check that it is not muted. The Voice Input page looks again whenever you come back to Velmora.</source>
        <translation>听写从默认的音频输入录音。请连接或打开麦克风，在桌面的声音设置中将其选为输入设备，并确认它没有静音。每当您回到 Velmora，“语音输入”页面都会重新检查。</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>On an X11 desktop a right-hand modifier key alone works as the shortcut. On Wayland choose a custom combination, which the desktop binds for Velmora, or bind the command &lt;b&gt;velmora dictate&lt;/b&gt; to a key in your desktop&apos;s keyboard settings.</source>
        <translation>在 X11 桌面上，可以单独用右侧的修饰键作为快捷键。在 Wayland 上，请选择自定义组合键，由桌面为 Velmora 绑定；也可以在桌面的键盘设置中把命令 &lt;b&gt;velmora dictate&lt;/b&gt; 绑定到某个按键。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>VoiceInputHelpWindow</name>
    <message>
        <source>Voice Input Help</source>
        <translation>语音输入帮助</translation>
    </message>
</context>
<context>
    <name>VoiceInputService</name>
    <message>
        <source>No microphone was found.</source>
        <translation>未找到麦克风。</translation>
    </message>
</context>
<context>
    <name>VoiceInputSettingsScreen</name>
    <message>
        <source>Voice Input</source>
        <translation>语音输入</translation>
    </message>
    <message>
        <source>System-wide voice input</source>
        <translation>全局语音输入</translation>
    </message>
    <message>
        <source>Recording Shortcut</source>
        <translation>录音快捷键</translation>
    </message>
    <message>
        <source>1. Press and release to start recording, press again to finish recording.</source>
        <translation>1. 按下并松开开始录音，再按一次结束录音。</translation>
    </message>
    <message>
        <source>2. Or press and hold to start recording, release to finish recording.</source>
        <translation>2. 或者按住开始录音，松开结束录音。</translation>
    </message>
    <message>
        <source>Copy transcript to clipboard</source>
        <translation>将转写结果复制到剪贴板</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>Provider</source>
        <translation>服务商</translation>
    </message>
    <message>
        <source>Select Provider</source>
        <translation>选择服务商</translation>
    </message>
</context>
<context>
    <name>VoiceInputWindow</name>
    <message>
        <source>Dictation</source>
        <translation>听写</translation>
    </message>
</context>
<context>
    <name>VoiceInputWindowView</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Dictation</source>
        <translation>听写</translation>
    </message>
</context>
<context>
    <name>VoiceItem</name>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
</context>
<context>
    <name>VoicesScreen</name>
    <message>
        <source>Gentle and graceful, natural</source>
        <translation>温婉大气，自然</translation>
    </message>
</context>
<context>
    <name>WavFile</name>
    <message>
        <source>The file is not a WAV recording.</source>
        <translation>该文件不是 WAV 录音。</translation>
    </message>
    <message>
        <source>The recording&apos;s sample format is not supported.</source>
        <translation>不支持该录音的采样格式。</translation>
    </message>
</context>
<context>
    <name>WelcomeFeatures</name>
    <message>
        <source>Text Chat</source>
        <translation>文字对话</translation>
    </message>
    <message>
        <source>Chat &amp; Edit &amp; Translate</source>
        <translation>对话、编辑与翻译</translation>
    </message>
    <message>
        <source>Voice Chat</source>
        <translation>语音对话</translation>
    </message>
    <message>
        <source>Chat like a human</source>
        <translation>像真人一样交谈</translation>
    </message>
    <message>
        <source>Keyboard Input</source>
        <translation>键盘输入</translation>
    </message>
    <message>
        <source>Use AI in all Apps</source>
        <translation>在所有应用中使用 AI</translation>
    </message>
    <message>
        <source>Command Line</source>
        <translation>命令行</translation>
    </message>
    <message>
        <source>Ask AI from the terminal</source>
        <translation>在终端中向 AI 提问</translation>
    </message>
</context>
<context>
    <name>WelcomeFeaturesView</name>
    <message>
        <source>Welcome to Velmora</source>
        <translation>欢迎使用 Velmora</translation>
    </message>
</context>
<context>
    <name>WelcomeStack</name>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>WhisperModels</name>
    <message>
        <source>Base</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Fast, good for dictation in most languages</source>
        <translation>速度快，适合大多数语言的听写</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>More accurate, slower</source>
        <translation>更准确，速度较慢</translation>
    </message>
    <message>
        <source>Tiny</source>
        <translation>Tiny</translation>
    </message>
    <message>
        <source>Fastest, least accurate</source>
        <translation>最快，准确度最低</translation>
    </message>
    <message>
        <source>Base (English)</source>
        <translation>Base（英文）</translation>
    </message>
    <message>
        <source>English only</source>
        <translation>仅限英文</translation>
    </message>
</context>
<context>
    <name>WhisperTranscriptionView</name>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>velmora::AcknowledgementsModel</name>
    <message>
        <source>The list of libraries could not be read.</source>
        <translation>无法读取库列表。</translation>
    </message>
</context>
<context>
    <name>velmora::AddTeamViewModel</name>
    <message>
        <source>Join Team</source>
        <translation>加入团队</translation>
    </message>
    <message>
        <source>Create Team</source>
        <translation>创建团队</translation>
    </message>
    <message>
        <source>root user existed, please input root token</source>
        <translation>根用户已存在，请输入根令牌</translation>
    </message>
    <message>
        <source>The team could not be stored.</source>
        <translation>无法保存团队。</translation>
    </message>
</context>
<context>
    <name>velmora::ApiKeyWelcomeModel</name>
    <message>
        <source>Paste your API key first.</source>
        <translation>请先粘贴您的 API Key。</translation>
    </message>
    <message>
        <source>The key works, but the keyring did not keep it: %1</source>
        <translation>密钥可用，但密钥环未能保存它：%1</translation>
    </message>
</context>
<context>
    <name>velmora::ApplicationVersion</name>
    <message>
        <source>Version %1</source>
        <translation>版本 %1</translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <translation>版本 %1 (%2)</translation>
    </message>
</context>
<context>
    <name>velmora::AutoCompletionFloatWindow</name>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
</context>
<context>
    <name>velmora::AzureTTSSettingsScreenModel</name>
    <message>
        <source>Azure TTS client configuration failed. Please validate your settings.</source>
        <translation>Azure TTS 客户端配置失败，请验证您的设置。</translation>
    </message>
    <message>
        <source>Validate Success</source>
        <translation>验证成功</translation>
    </message>
</context>
<context>
    <name>velmora::BottomBarModel</name>
    <message numerus="yes">
        <source>Pasted text, %1, %n line(s)</source>
        <translation>
            <numerusform>粘贴的文本，%1，%n 行</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmora::ConfirmProvider</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>velmora::ContentModel</name>
    <message>
        <source>Velmora cannot read its store, the file %1.

%2

The file was left as it is. Move it away or put back a backup of it, then start Velmora again. Until then nothing you do in Velmora is saved.</source>
        <translation>Velmora 无法读取它的数据文件 %1。

%2

该文件保持原样。请将它移走或换回它的备份，然后重新启动 Velmora。在此之前，您在 Velmora 中的任何操作都不会被保存。</translation>
    </message>
    <message>
        <source>The conversations cannot be read</source>
        <translation>无法读取对话</translation>
    </message>
    <message>
        <source>The saved providers cannot be read</source>
        <translation>无法读取已保存的服务商</translation>
    </message>
    <message>
        <source>The settings of a saved provider are damaged or were written by a newer version of Velmora. Settings ▸ Providers lists it: delete it there and add the provider again.</source>
        <translation>某个已保存服务商的设置已损坏，或是由更新版本的 Velmora 写入的。它列在“设置 ▸ 服务商”中：请在那里删除它，然后重新添加该服务商。</translation>
    </message>
    <message>
        <source>Velmora cannot save in %1.

%2

Velmora works as usual, but what you do now (chats, providers, settings) is lost when it ends. Make these folders and the files in them writable, or free some space, then start Velmora again.</source>
        <translation>Velmora 无法在 %1 中保存。

%2

Velmora 照常工作，但您现在所做的一切（对话、服务商、设置）都会在它退出时丢失。请让这些文件夹及其中的文件可写，或腾出一些空间，然后重新启动 Velmora。</translation>
    </message>
    <message>
        <source>Nothing can be saved</source>
        <translation>无法保存任何内容</translation>
    </message>
</context>
<context>
    <name>velmora::ConversationMenuModel</name>
    <message>
        <source>Temperature, %1</source>
        <translation>温度，%1</translation>
    </message>
    <message>
        <source>Context Messages, %1</source>
        <translation>上下文消息，%1</translation>
    </message>
</context>
<context>
    <name>velmora::ConversationScreenModel</name>
    <message>
        <source>There is no conversation to change yet.</source>
        <translation>还没有可修改的对话。</translation>
    </message>
</context>
<context>
    <name>velmora::ConversationState</name>
    <message>
        <source>This conversation was deleted.</source>
        <translation>此对话已被删除。</translation>
    </message>
    <message>
        <source>The message was not sent: it could not be saved, and it stays in the field to be sent again.

%1</source>
        <translation>消息未发送：它无法被保存，仍保留在输入框中，可以再次发送。

%1</translation>
    </message>
    <message>
        <source>The reply could not be saved.

%1</source>
        <translation>无法保存回复。

%1</translation>
    </message>
</context>
<context>
    <name>velmora::DesktopShortcutStatus</name>
    <message>
        <source>This desktop binds no global shortcuts for applications. To use a key for &quot;%1&quot;, bind this command to it:</source>
        <translation>此桌面不为应用绑定全局快捷键。要用按键触发“%1”，请将以下命令绑定到该按键：</translation>
    </message>
    <message>
        <source>Asking the desktop to bind &quot;%1&quot;…</source>
        <translation>正在请求桌面绑定“%1”…</translation>
    </message>
    <message>
        <source>The desktop did not bind &quot;%1&quot;. Bind this command to a key in its keyboard settings:</source>
        <translation>桌面未绑定“%1”。请在桌面的键盘设置中将以下命令绑定到按键：</translation>
    </message>
    <message>
        <source>The desktop bound &quot;%1&quot; to no key yet: give it one in the desktop&apos;s shortcut settings (on KDE: System Settings ▸ Shortcuts ▸ Velmora).</source>
        <translation>桌面尚未为“%1”指定按键：请在桌面的快捷键设置中为它指定一个（KDE 中：系统设置 ▸ 快捷键 ▸ Velmora）。</translation>
    </message>
    <message>
        <source>The desktop runs &quot;%1&quot; with %2. Its shortcut settings can change the key.</source>
        <translation>桌面已将“%1”绑定到 %2，可在桌面的快捷键设置中更改按键。</translation>
    </message>
    <message>
        <source>On GNOME: Settings ▸ Keyboard ▸ View and Customize Shortcuts ▸ Custom Shortcuts ▸ Add Shortcut, with this command and the key you want.</source>
        <translation>在 GNOME 中：设置 ▸ 键盘 ▸ 查看及自定义快捷键 ▸ 自定义快捷键 ▸ 添加快捷键，填入此命令并设置您想要的按键。</translation>
    </message>
    <message>
        <source>Add it as a custom shortcut in the desktop&apos;s keyboard settings, with the key you want.</source>
        <translation>请在桌面的键盘设置中将其添加为自定义快捷键，并设置您想要的按键。</translation>
    </message>
</context>
<context>
    <name>velmora::GeneralSettingsModel</name>
    <message>
        <source>The proxy address was not saved: %1</source>
        <translation>代理地址未保存：%1</translation>
    </message>
    <message>
        <source>%1 pt (default)</source>
        <translation>%1 pt（默认）</translation>
    </message>
    <message>
        <source>%1 pt</source>
        <translation>%1 pt</translation>
    </message>
    <message>
        <source>Auto Detect</source>
        <translation>自动检测</translation>
    </message>
</context>
<context>
    <name>velmora::ImageGenerationPanelModel</name>
    <message>
        <source>No provider you set up lists a model that draws images. In Settings ▸ Providers, add one to a provider&apos;s models (for example gpt-image-1 to an OpenAI provider), then choose it here.</source>
        <translation>您设置的服务商都没有可以生成图片的模型。请在“设置 ▸ 服务商”中为某个服务商添加一个这样的模型（例如为 OpenAI 服务商添加 gpt-image-1），然后在这里选择它。</translation>
    </message>
</context>
<context>
    <name>velmora::JoinTeamViewModel</name>
    <message>
        <source>The team could not be stored.</source>
        <translation>无法保存团队。</translation>
    </message>
    <message>
        <source>The team could not be joined: %1</source>
        <translation>无法加入团队：%1</translation>
    </message>
</context>
<context>
    <name>velmora::LocalModelDownloadViewModel</name>
    <message>
        <source>Download button clicked: %1</source>
        <translation>点击下载按钮: %1</translation>
    </message>
    <message>
        <source>Starting the download: %1</source>
        <translation>开始下载流程: %1</translation>
    </message>
    <message>
        <source>Download failed: %1, taskId: %2, error: %3</source>
        <translation>下载失败: %1, taskId: %2, 错误: %3</translation>
    </message>
    <message>
        <source>Download succeeded: %1, taskId: %2, path: %3</source>
        <translation>下载成功: %1, taskId: %2, 路径: %3</translation>
    </message>
    <message>
        <source>Download task created: %1, taskId: %2</source>
        <translation>下载任务已创建: %1, taskId: %2</translation>
    </message>
    <message>
        <source>Cancel button clicked: %1</source>
        <translation>点击取消按钮: %1</translation>
    </message>
    <message>
        <source>Model deleted: %1</source>
        <translation>模型删除成功: %1</translation>
    </message>
    <message>
        <source>Deleting the model failed: %1</source>
        <translation>模型删除失败: %1</translation>
    </message>
    <message>
        <source>Progress callback: %1, taskId: %2, progress: %3%</source>
        <translation>进度回调: %1, taskId: %2, 进度: %3%</translation>
    </message>
</context>
<context>
    <name>velmora::LocalModelDownloader</name>
    <message>
        <source>Download cancelled</source>
        <translation>下载已取消</translation>
    </message>
    <message>
        <source>Updating the model configuration failed: %1</source>
        <translation>更新模型配置失败: %1</translation>
    </message>
    <message>
        <source>Model configuration updated</source>
        <translation>模型配置已更新</translation>
    </message>
    <message>
        <source>Starting download task %1</source>
        <translation>开始下载任务 %1</translation>
    </message>
    <message>
        <source>Pausing download task: %1</source>
        <translation>暂停下载任务: %1</translation>
    </message>
    <message>
        <source>Resuming download task: %1</source>
        <translation>恢复下载任务: %1</translation>
    </message>
    <message>
        <source>The task is not paused and cannot be resumed: %1</source>
        <translation>任务不是暂停状态，无法恢复: %1</translation>
    </message>
    <message>
        <source>Task added to the queue: %1</source>
        <translation>任务已添加到队列: %1</translation>
    </message>
    <message>
        <source>Cancelling download task: %1</source>
        <translation>取消下载任务: %1</translation>
    </message>
    <message>
        <source>Removing the failed task: %1</source>
        <translation>移除失败的任务: %1</translation>
    </message>
    <message>
        <source>Deleting the existing model folder: %1</source>
        <translation>删除已存在的模型文件夹: %1</translation>
    </message>
    <message>
        <source>Model moved to its final place: %1 -&gt; %2</source>
        <translation>模型已移动到最终位置: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Moving the model failed: %1</source>
        <translation>移动模型失败: %1</translation>
    </message>
    <message>
        <source>Download task %1 finished, path: %2</source>
        <translation>下载任务 %1 完成，路径: %2</translation>
    </message>
    <message>
        <source>Saving the download states failed: %1</source>
        <translation>持久化下载状态失败: %1</translation>
    </message>
    <message>
        <source>Download task states saved: %1</source>
        <translation>已持久化 %1 个下载任务状态</translation>
    </message>
    <message>
        <source>Restoring the download states failed: %1</source>
        <translation>恢复下载状态失败: %1</translation>
    </message>
    <message>
        <source>Download tasks restored from storage: %1</source>
        <translation>从存储中恢复 %1 个下载任务</translation>
    </message>
    <message>
        <source>Restored task: %1, status: %2</source>
        <translation>已恢复任务: %1, 状态: %2</translation>
    </message>
    <message>
        <source>Downloaded models found: %1</source>
        <translation>扫描到已下载的模型: %1</translation>
    </message>
    <message>
        <source>Model does not exist: %1</source>
        <translation>模型不存在: %1</translation>
    </message>
    <message>
        <source>Deleting the model failed: %1</source>
        <translation>删除模型失败: %1</translation>
    </message>
    <message>
        <source>Model deleted: %1</source>
        <translation>已删除模型: %1</translation>
    </message>
    <message>
        <source>Temporary files cleaned up: %1</source>
        <translation>已清理临时文件: %1</translation>
    </message>
    <message>
        <source>Cleaning up the temporary files failed: %1</source>
        <translation>清理临时文件失败: %1</translation>
    </message>
    <message>
        <source>Cleaning up all temporary files failed: %1</source>
        <translation>清理所有临时文件失败: %1</translation>
    </message>
    <message>
        <source>Cleaning temporary file: %1</source>
        <translation>清理临时文件: %1</translation>
    </message>
    <message>
        <source>All temporary files cleaned up</source>
        <translation>所有临时文件已清理</translation>
    </message>
</context>
<context>
    <name>velmora::MCPServerEditor</name>
    <message>
        <source>Create server</source>
        <translation>创建服务器</translation>
    </message>
    <message>
        <source>Unknown error occurred</source>
        <translation>发生未知错误</translation>
    </message>
    <message>
        <source>Import from pasteboard succeed!</source>
        <translation>已从剪贴板导入！</translation>
    </message>
    <message>
        <source>Validate Success, found %1 tool(s)</source>
        <translation>验证成功，找到 %1 个工具</translation>
    </message>
    <message>
        <source>Failed to save server: %1</source>
        <translation>保存服务器失败：%1</translation>
    </message>
</context>
<context>
    <name>velmora::MCPSettingsViewModel</name>
    <message>
        <source>Added 1 server from the clipboard.</source>
        <translation>已从剪贴板添加 1 个服务器。</translation>
    </message>
    <message>
        <source>Added %1 servers from the clipboard.</source>
        <translation>已从剪贴板添加 %1 个服务器。</translation>
    </message>
    <message>
        <source>Failed to save server: %1</source>
        <translation>保存服务器失败：%1</translation>
    </message>
    <message>
        <source>Failed to delete server: %1</source>
        <translation>删除服务器失败：%1</translation>
    </message>
</context>
<context>
    <name>velmora::MenuBarController</name>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>velmora::MenuCommands</name>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>New Window</source>
        <translation>新建窗口</translation>
    </message>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>Hide Sidebar</source>
        <translation>隐藏侧边栏</translation>
    </message>
    <message>
        <source>Show Sidebar</source>
        <translation>显示侧边栏</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Image Generation</source>
        <translation>图片生成</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>%1 Website</source>
        <translation>%1 官网</translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation>%1 帮助</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>Acknowledgements</source>
        <translation>致谢</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>关于 %1</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>检查更新…</translation>
    </message>
</context>
<context>
    <name>velmora::MenubarSettingsModel</name>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
</context>
<context>
    <name>velmora::ProviderEditor</name>
    <message>
        <source>Validate Success</source>
        <translation>验证成功</translation>
    </message>
    <message>
        <source>No available models</source>
        <translation>没有可用的模型</translation>
    </message>
</context>
<context>
    <name>velmora::ProvidersMigration</name>
    <message>
        <source>Providers Migration</source>
        <translation>服务商迁移</translation>
    </message>
    <message>
        <source>If you have migrated on another device, please don&apos;t migrate again.</source>
        <translation>如果您已在其他设备上迁移过，请不要再次迁移。</translation>
    </message>
    <message>
        <source>Migrate Providers</source>
        <translation>迁移服务商</translation>
    </message>
    <message>
        <source>Delete legacy settings</source>
        <translation>删除旧版设置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Confirm deletion of the legacy configuration</source>
        <translation>确认删除旧版配置</translation>
    </message>
    <message>
        <source>This action will remove all old API key configurations, are you sure you want to continue?</source>
        <translation>此操作将移除所有旧的 API Key 配置，确定要继续吗？</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Migration Failed</source>
        <translation>迁移失败</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Migration Succeed!</source>
        <translation>迁移成功！</translation>
    </message>
    <message>
        <source>We&apos;ve changed how providers are kept, so that you can now create as many providers as you want. Shall we migrate the old data to the new form?</source>
        <translation>我们改进了服务商的保存方式，现在您可以创建任意数量的服务商。要将旧数据迁移到新格式吗？</translation>
    </message>
</context>
<context>
    <name>velmora::RootViewModel</name>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>Image Generation</source>
        <translation>图片生成</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>velmora::SessionBusWatch</name>
    <message>
        <source>The session bus went away</source>
        <translation>会话总线已断开</translation>
    </message>
    <message>
        <source>Chats and everything Velmora saves go on. Until Velmora starts again, links and commands from other applications, global shortcuts, dictation and typing into other applications no longer reach it, and keys it has not read yet cannot be read from the keyring.</source>
        <translation>对话以及 Velmora 保存的一切照常进行。在 Velmora 重新启动之前，来自其他应用的链接和命令、全局快捷键、听写以及向其他应用输入文字都无法再到达它，尚未读取的密钥也无法再从密钥环中读取。</translation>
    </message>
</context>
<context>
    <name>velmora::SettingsScreenTabs</name>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Subscription</source>
        <translation>订阅</translation>
    </message>
    <message>
        <source>Menubar</source>
        <translation>菜单栏</translation>
    </message>
    <message>
        <source>Azure TTS</source>
        <translation>Azure TTS</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>键盘</translation>
    </message>
    <message>
        <source>Providers</source>
        <translation>服务商</translation>
    </message>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
</context>
<context>
    <name>velmora::SettingsTabs</name>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Local Models</source>
        <translation>本地模型</translation>
    </message>
    <message>
        <source>Providers</source>
        <translation>服务商</translation>
    </message>
    <message>
        <source>MCP</source>
        <translation>MCP</translation>
    </message>
    <message>
        <source>Voice Input</source>
        <translation>语音输入</translation>
    </message>
    <message>
        <source>Quick Access</source>
        <translation>快速访问</translation>
    </message>
    <message>
        <source>Speech</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>键盘</translation>
    </message>
    <message>
        <source>Menubar</source>
        <translation>菜单栏</translation>
    </message>
    <message>
        <source>Subscription</source>
        <translation>订阅</translation>
    </message>
    <message>
        <source>Usages</source>
        <translation>用量</translation>
    </message>
    <message>
        <source>Azure TTS</source>
        <translation>Azure TTS</translation>
    </message>
</context>
<context>
    <name>velmora::ShortcutKeyPickerModel</name>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>停用</translation>
    </message>
</context>
<context>
    <name>velmora::SidebarModel</name>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Image Generation</source>
        <translation>图片生成</translation>
    </message>
    <message>
        <source>Casual Chat</source>
        <translation>随便聊聊</translation>
    </message>
    <message>
        <source>Unpin</source>
        <translation>取消置顶</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Unarchive</source>
        <translation>取消归档</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>归档</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>No conversation found.</source>
        <translation>未找到对话。</translation>
    </message>
    <message>
        <source>Invalidate url: %1</source>
        <translation>无效的网址：%1</translation>
    </message>
</context>
<context>
    <name>velmora::SoftwareUpdater</name>
    <message>
        <source>The update address did not name a version.</source>
        <translation>更新地址未提供版本号。</translation>
    </message>
    <message>
        <source>Velmora %1 is available; you have %2. Install it with your package manager.</source>
        <translation>Velmora %1 已发布，您当前的版本是 %2。请使用软件包管理器安装。</translation>
    </message>
    <message>
        <source>Velmora %1 is the newest version.</source>
        <translation>Velmora %1 已是最新版本。</translation>
    </message>
    <message>
        <source>Velmora is updated by your package manager: its software updates bring new versions.</source>
        <translation>Velmora 由软件包管理器更新：系统的软件更新会带来新版本。</translation>
    </message>
    <message>
        <source>the address answered with status %1</source>
        <translation>该地址返回了状态码 %1</translation>
    </message>
    <message>
        <source>Could not check for updates: %1</source>
        <translation>无法检查更新：%1</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
</context>
<context>
    <name>velmora::SpeechSettingsScreenModel</name>
    <message>
        <source>System Voice</source>
        <translation>系统语音</translation>
    </message>
</context>
<context>
    <name>velmora::StoredConversation</name>
    <message>
        <source>New Chat</source>
        <translation>新对话</translation>
    </message>
</context>
<context>
    <name>velmora::TeamDashboardModel</name>
    <message>
        <source>Are you sure?</source>
        <translation>确定吗？</translation>
    </message>
    <message>
        <source>The team is no longer stored.</source>
        <translation>此团队已不存在。</translation>
    </message>
    <message>
        <source>Root token updated</source>
        <translation>根令牌已更新</translation>
    </message>
</context>
<context>
    <name>velmora::VoiceInputSettingsScreenModel</name>
    <message>
        <source>Select Provider</source>
        <translation>选择服务商</translation>
    </message>
    <message>
        <source>On-device</source>
        <translation>本机</translation>
    </message>
    <message>
        <source>General quality, realtime</source>
        <translation>一般质量，实时</translation>
    </message>
    <message>
        <source>Medium quality, non-realtime</source>
        <translation>中等质量，非实时</translation>
    </message>
    <message>
        <source>High quality, non-realtime</source>
        <translation>高质量，非实时</translation>
    </message>
    <message>
        <source>High quality, realtime</source>
        <translation>高质量，实时</translation>
    </message>
</context>
<context>
    <name>velmora::VoiceInputState</name>
    <message>
        <source>Pasted. This application does not share its text, so Velmora could not check that it arrived.</source>
        <translation>已粘贴。此应用不提供其文本，Velmora 无法确认文字是否已送达。</translation>
    </message>
    <message>
        <source>The text could not be written into the field. It is on the clipboard.</source>
        <translation>无法将文字写入输入框，它已在剪贴板中。</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>正在录音</translation>
    </message>
    <message>
        <source>Uploading the recording</source>
        <translation>正在上传录音</translation>
    </message>
    <message>
        <source>Transcribing</source>
        <translation>正在转写</translation>
    </message>
    <message>
        <source>Transcribing: %1</source>
        <translation>正在转写：%1</translation>
    </message>
    <message>
        <source>Translating</source>
        <translation>正在翻译</translation>
    </message>
    <message>
        <source>Typed. This application does not share its text, so Velmora could not check that it arrived.</source>
        <translation>已输入。此应用不提供其文本，Velmora 无法确认文字是否已送达。</translation>
    </message>
    <message>
        <source>Written into the field, but the field does not show it as Velmora wrote it, so Velmora could not check it. It was not written again.</source>
        <translation>已写入输入框，但输入框显示的内容与 Velmora 写入的不一致，因此 Velmora 无法核对。文本未再次写入。</translation>
    </message>
    <message>
        <source>The text could not be written into the field.</source>
        <translation>无法将文本写入输入框。</translation>
    </message>
</context>
<context>
    <name>velmora::WhisperLoadingMessage</name>
    <message>
        <source>Transcription Failed, Long Press to Retry</source>
        <translation>转写失败，长按重试</translation>
    </message>
    <message>
        <source>Transcribing Voice to Text...</source>
        <translation>正在将语音转为文字…</translation>
    </message>
</context>
<context>
    <name>velmora::tour::ShortcutGuide</name>
    <message>
        <source>Ask Velmora</source>
        <translation>询问 Velmora</translation>
    </message>
</context>
</TS>
