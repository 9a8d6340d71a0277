// Placeholder until this page's controller lands.
document.body.dataset.page = 'settings';
