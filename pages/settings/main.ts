// Placeholder settings page until the settings page lands.
document.body.dataset.page = 'settings';
document.body.textContent = '모찌 설정';
